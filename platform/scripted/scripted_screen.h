// A screen run by a script, for tests and benchmarks: keys and Ctrl-Break at
// chosen moments, a fixed clock or random stream, a chosen amount of memory,
// and everything the run did to read back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc_model.h"

namespace pc {

struct ScriptedInput {
  Moment When;
  std::uint64_t N;
  bool CtrlBreak;
  KeyStroke Key;
};

// Thrown by Exit so that a run that ends leaves the test running.
struct ProgramEnded {
  int Code;
};

// Frames come only when the run needs one; inputs come at their exact
// moments (Moment, in pc_model.h), through the machine's moment hook.
class ScriptedScreen : public Screen, private MomentHook {
 public:
  // Setting up, before Run or Start.
  std::size_t Memory = ConventionalMemory;
  ClockReading Clock{12, 34, 56, 78};
  // Empty: the machine's own generator. Left unchanged while a run goes on.
  std::vector<ExtendedReal> RandomStream;
  bool RecordVideoWrites = false;  // keep the offset of every video write
  bool PoisonFreshBlocks = true;   // heights read before they are made trap
  // Called at every moment of every kind, before the inputs due then arrive.
  std::function<void(Moment, std::uint64_t)> Observer;

  void KeyAt(Moment when, std::uint64_t n, KeyStroke key) {
    inputs_.push_back({when, n, false, key});
  }
  void CtrlBreakAt(Moment when, std::uint64_t n) { inputs_.push_back({when, n, true, {0, 0}}); }

  // Boots the machine on this screen without running anything.
  void Start();
  // Boots and runs the whole program; returns its exit code.
  int Run();

  // Read back.
  [[nodiscard]] const std::string &StandardOutput() const { return standardOutput_; }
  [[nodiscard]] const std::string &ConsoleText() const { return console_; }
  [[nodiscard]] const std::vector<std::uint16_t> &VideoWriteOffsets() const { return offsets_; }
  [[nodiscard]] int ExitCode() const { return exitCode_; }
  [[nodiscard]] int CloseCalls() const { return closeCalls_; }
  // For each character through the console, how many video writes came before it.
  [[nodiscard]] const std::vector<std::uint64_t> &VideoWritesAtConsole() const {
    return writesAtConsole_;
  }

  void Present(const Frame &frame) override;
  void WaitForInput() override;
  void Close(int code) override;
  void WriteStandardOutput(const char *text, std::size_t length) override;
  [[noreturn]] void Exit(int code) override;

 private:
  void VideoWritten(std::uint64_t count, std::uint16_t offset) override;
  void PaletteWritten(std::uint64_t count) override;
  void ConsoleWritten(std::uint64_t count, char character) override;
  void KeyChecked(std::uint64_t count) override;

  static const ExtendedReal *NextRandom(void *context);
  void DeliverDue(Moment when, std::uint64_t n);

  std::vector<ScriptedInput> inputs_;
  std::size_t waitDelivered_ = 0;
  std::string standardOutput_;
  std::string console_;
  std::vector<std::uint16_t> offsets_;
  std::vector<std::uint64_t> writesAtConsole_;
  std::size_t randomPosition_ = 0;
  int exitCode_ = -1;
  int closeCalls_ = 0;
};

}  // namespace pc
