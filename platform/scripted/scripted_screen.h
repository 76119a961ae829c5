// A screen run by a script, for tests and benchmarks: keys and Ctrl-Break at
// chosen moments, a fixed clock or random stream, a chosen amount of memory,
// and everything the run did to read back afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc_model.h"
#include "machine/service_probe.h"

namespace pc {

// The exact moments of a run that a script can put input at.
enum class Moment {
  KeyCheck,    // during the N-th KeyWaiting call (1-based), before it answers
  VideoWrite,  // right after the N-th video write (1-based)
  Console,     // right after the N-th character through the console (1-based)
  Palette,     // right after the N-th DAC component write (1-based)
  Wait,        // when the run blocks for a key; N is ignored, in order
};

// How many times the services that the machine does not count for itself
// were asked for (it counts the video writes, the key checks and the
// blocks: Machine).
struct ServiceCounts {
  std::uint64_t DacIndexWrites = 0;
  std::uint64_t DacComponentWrites = 0;
  std::uint64_t ConsoleCharacters = 0;
  std::uint64_t ReadKeyCalls = 0;
  std::uint64_t GivenDraws = 0;  // from RandomStream; the generator counts its own
};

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
// moments, told by the machine to the screen as its probe.
class ScriptedScreen : public Screen, private ServiceProbe {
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
  [[nodiscard]] const ServiceCounts &Counts() const { return counts_; }
  // RandomUnit's draws so far, the generator's and the stream's.
  [[nodiscard]] std::uint64_t RandomDraws() const;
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
  void KeyChecked(std::uint64_t count) override;
  void PaletteWritten() override;
  void DacIndexSet() override { ++counts_.DacIndexWrites; }
  void ConsoleWritten(char character) override;
  void KeyRead() override { ++counts_.ReadKeyCalls; }
  void BlockTaken(void *block, std::size_t size) override;
  [[nodiscard]] bool GivesDraws() const override { return !RandomStream.empty(); }
  const ExtendedReal &GivenDraw() override;

  void DeliverDue(Moment when, std::uint64_t n);

  std::vector<ScriptedInput> inputs_;
  std::size_t waitDelivered_ = 0;
  std::string standardOutput_;
  std::string console_;
  std::vector<std::uint16_t> offsets_;
  std::vector<std::uint64_t> writesAtConsole_;
  ServiceCounts counts_;
  int exitCode_ = -1;
  int closeCalls_ = 0;
};

}  // namespace pc
