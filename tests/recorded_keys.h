// A key sink that keeps what a screen gives it, for tests that drive a
// screen or a keyboard without a machine.
#pragma once

#include <vector>

#include "machine/key_sink.h"

struct RecordedKeys final : pc::KeySink {
  bool Press(pc::KeyStroke key) override {
    Keys.push_back(key);
    return true;
  }
  void PressCtrlBreak() override { ++CtrlBreaks; }
  [[nodiscard]] bool HasKey() const override { return !Keys.empty(); }
  [[nodiscard]] bool BreakNoted() const override { return CtrlBreaks > 0; }

  std::vector<pc::KeyStroke> Keys;  // every key pressed, in order
  int CtrlBreaks = 0;
};
