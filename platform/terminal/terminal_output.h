// Writes frames to the terminal without ever waiting for it: what the
// terminal does not take at once is kept and sent as it makes room, and no
// new frame is begun while one is still on its way. Frames are never queued.
// A frame the terminal takes nothing of for the stall limit gives the output
// up: nothing waits for it after that. Every write to the terminal, the
// frames', the text's and the restore's, keeps to the run's one output
// deadline below.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// The stall limit the terminal's writes keep to, at the time scale.
inline constexpr int OutputStallMilliseconds = 5000;

// The run's output deadline, async-signal-safe. Once any write has stalled
// past its limit the output is given up, and later writes take only what goes
// at once; once the run is ending, no write waits past the end's deadline.
//
// The run is ending (a termination signal, Ctrl-Break): from now on no write
// waits more than milliseconds. A deadline set before stays when it is sooner.
void BeginEnding(int milliseconds);
// BeginEnding was called.
[[nodiscard]] bool Ending();
// Nothing waits for the output any more, as after a stall.
void GiveUpOutput();
[[nodiscard]] bool OutputGivenUp();
// How long a wait for the output may last now, at most limit milliseconds:
// less near the end's deadline, 0 once the output is given up or the
// deadline has passed.
[[nodiscard]] int OutputWaitLeft(int limit);
// WriteAll (posix_support.h) with the stall limit, within the deadline: a
// stall gives the output up.
bool WriteWithinDeadline(int fd, const char *text, std::size_t length);

class TerminalOutput {
 public:
  // fd is non-blocking.
  explicit TerminalOutput(int fd) : fd_(fd) {}

  [[nodiscard]] int Fd() const { return fd_; }
  // Nothing of the last frame is left to send.
  [[nodiscard]] bool Idle() const { return sent_ >= pending_.size(); }
  // Bytes of frames handed over so far, and how many of them were written.
  [[nodiscard]] std::uint64_t Handed() const { return handed_; }
  [[nodiscard]] std::uint64_t Written() const { return written_; }

  // Starts sending a whole frame; the caller's string is taken (and left
  // empty). Only when Idle.
  void Send(std::string &frame);
  // Sends what the terminal takes now of the frame on its way; true when
  // nothing is left.
  bool Continue();
  // Sends the frame on its way until it is all out or until the deadline,
  // waiting for the terminal meanwhile, but not once input is waiting on
  // watchedInput (a key must be answered at once) nor once the output is
  // given up. True when nothing is left.
  bool ContinueUntil(std::chrono::steady_clock::time_point deadline, int watchedInput);
  // Forgets the rest of the frame on its way (the caller ends the sequence it
  // was cut off in).
  void Drop();
  // Writes text (no frame on its way), waiting for the terminal if need be,
  // within the run's output deadline.
  void WriteText(const char *text, std::size_t length) const;

 private:
  int fd_;
  std::chrono::steady_clock::time_point lastTaken_{};  // the terminal last took a byte
  std::string pending_;
  std::size_t sent_ = 0;
  std::uint64_t handed_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace pc
