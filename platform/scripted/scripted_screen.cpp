/*
 * Plays a run from a script, without showing frames, and records what it writes. Start clears the
 * records, boots with this object as the screen and attaches it as the probe; callbacks then pass
 * numbered events to DeliverDue, which sends the inputs due. WaitForInput instead takes Wait
 * entries in list order. Exit ends the run by throwing ProgramEnded, which Run turns into its
 * result.
 */
#include "scripted_screen.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "main_sequence.h"

namespace pc {

void ScriptedScreen::Start() {
  waitDelivered_ = 0;
  counts_ = {};
  standardOutput_.clear();
  console_.clear();
  offsets_.clear();
  writesAtConsole_.clear();
  exitCode_ = -1;
  closeCalls_ = 0;
  Boot(*this, Clock, Memory);
  AttachProbe(this);
}

int ScriptedScreen::Run() {
  Start();
  try {
    MainSequence();
  } catch (const ProgramEnded &ended) {
    return ended.Code;
  }
}

std::uint64_t ScriptedScreen::RandomDraws() const {
  return TheMachine().Random.Outputs() + counts_.GivenDraws;
}

const ExtendedReal &ScriptedScreen::GivenDraw() {
  if (counts_.GivenDraws >= RandomStream.size()) {
    throw std::runtime_error("the scripted random stream ran out");
  }
  return RandomStream[counts_.GivenDraws++];
}

void ScriptedScreen::BlockTaken(void *block, std::size_t size) {
  if (!PoisonFreshBlocks) {
    return;
  }
  // As a float, all exponent bits are set and the top fraction bit is clear. Only whole 4-byte
  // steps are filled: a size of 10 leaves the last 2 bytes alone.
  constexpr std::uint32_t SignallingNan = 0x7FA00000U;
  for (std::size_t i = 0; i + sizeof SignallingNan <= size; i += sizeof SignallingNan) {
    std::memcpy(static_cast<std::byte *>(block) + i, &SignallingNan, sizeof SignallingNan);
  }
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
  // The observer runs before the inputs of the same moment are delivered.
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

// Counted up before delivery, so the first write is number 1.
void ScriptedScreen::PaletteWritten() { DeliverDue(Moment::Palette, ++counts_.DacComponentWrites); }

void ScriptedScreen::ConsoleWritten(char character) {
  console_.push_back(character);
  // Shares its index with console_: entry i is the video write total when character i arrived.
  writesAtConsole_.push_back(TheMachine().VideoWrites.Total());
  DeliverDue(Moment::Console, ++counts_.ConsoleCharacters);
}

void ScriptedScreen::KeyChecked(std::uint64_t count) { DeliverDue(Moment::KeyCheck, count); }

void ScriptedScreen::Present(const Frame & /*frame*/) {}

void ScriptedScreen::WaitForInput() {
  std::size_t seen = 0;
  for (const ScriptedInput &input : inputs_) {
    if (input.When != Moment::Wait) {
      continue;
    }
    // With two waits already served, the third Wait entry is delivered; its N plays no part.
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
