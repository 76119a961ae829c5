// Where a screen puts the keys it reads: the machine's keyboard, as the
// keyboard interrupt fills it. The one way input goes back from a screen to
// the machine; a test hands a screen a sink of its own.
#pragma once

#include "pc_keyboard.h"

namespace pc {

class KeySink {
 public:
  KeySink() = default;
  KeySink(const KeySink &) = delete;
  KeySink &operator=(const KeySink &) = delete;
  virtual ~KeySink() = default;

  // A keystroke into the BIOS buffer; false when the buffer is full and the
  // key is dropped, as the BIOS did.
  virtual bool Press(KeyStroke key) = 0;
  // Ctrl-Break as the keyboard interrupt sees it: the hook's flag and a zero
  // key code.
  virtual void PressCtrlBreak() = 0;
  // A key code can be read: a keystroke in the buffer, or the second code of
  // an extended key.
  [[nodiscard]] virtual bool HasKey() const = 0;
  // Ctrl-Break has been pressed and the program has not yet looked for it:
  // the run is ending, and what is typed from now on is the shell's.
  [[nodiscard]] virtual bool BreakNoted() const = 0;
};

}  // namespace pc
