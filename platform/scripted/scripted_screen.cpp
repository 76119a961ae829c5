#include "scripted_screen.h"

#include <stdexcept>

#include "main_sequence.h"

namespace pc {

void ScriptedScreen::Start() {
  waitDelivered_ = 0;
  randomPosition_ = 0;
  standardOutput_.clear();
  console_.clear();
  offsets_.clear();
  writesAtConsole_.clear();
  exitCode_ = -1;
  closeCalls_ = 0;
  Boot(*this, Clock, Memory);
  TestSettings &settings = TheMachine().ForTests;
  settings.PoisonFreshBlocks = PoisonFreshBlocks;
  if (!RandomStream.empty()) {
    settings.Random = &ScriptedScreen::NextRandom;
    settings.RandomContext = this;
  }
  SetMomentHook(this);
}

int ScriptedScreen::Run() {
  Start();
  try {
    MainSequence();
  } catch (const ProgramEnded &ended) {
    return ended.Code;
  }
}

const ExtendedReal *ScriptedScreen::NextRandom(void *context) {
  auto *self = static_cast<ScriptedScreen *>(context);
  if (self->randomPosition_ >= self->RandomStream.size()) {
    throw std::runtime_error("the scripted random stream ran out");
  }
  return &self->RandomStream[self->randomPosition_++];
}

namespace {

void Deliver(const ScriptedInput &input) {
  if (input.CtrlBreak) {
    PressCtrlBreak();
  } else {
    PressKey(input.Key);
  }
}

}  // namespace

void ScriptedScreen::DeliverDue(Moment when, std::uint64_t n) {
  if (Observer) {
    Observer(when, n);
  }
  for (const ScriptedInput &input : inputs_) {
    if (input.When == when && input.N == n) {
      Deliver(input);
    }
  }
}

void ScriptedScreen::VideoWritten(std::uint64_t count, std::uint16_t offset) {
  if (RecordVideoWrites) {
    offsets_.push_back(offset);
  }
  DeliverDue(Moment::VideoWrite, count);
}

void ScriptedScreen::PaletteWritten(std::uint64_t count) { DeliverDue(Moment::Palette, count); }

void ScriptedScreen::ConsoleWritten(std::uint64_t count, char character) {
  console_.push_back(character);
  writesAtConsole_.push_back(TheMachine().Count.VideoWrites.Total());
  DeliverDue(Moment::Console, count);
}

void ScriptedScreen::KeyChecked(std::uint64_t count) { DeliverDue(Moment::KeyCheck, count); }

void ScriptedScreen::Present(const Frame & /*frame*/) {}

void ScriptedScreen::WaitForInput() {
  std::size_t seen = 0;
  for (const ScriptedInput &input : inputs_) {
    if (input.When != Moment::Wait) {
      continue;
    }
    if (seen++ == waitDelivered_) {
      ++waitDelivered_;
      Deliver(input);
      return;
    }
  }
  throw std::runtime_error("the run waits for a key and the script has none left");
}

void ScriptedScreen::Close(int code) {
  ++closeCalls_;
  exitCode_ = code;
}

void ScriptedScreen::WriteStandardOutput(const char *text, std::size_t length) {
  standardOutput_.append(text, length);
}

void ScriptedScreen::Exit(int code) {
  exitCode_ = code;
  throw ProgramEnded{code};
}

}  // namespace pc
