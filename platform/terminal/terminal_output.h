// Writes frames to the terminal without ever waiting for it: what the
// terminal does not take at once is kept and sent as it makes room, and no
// new frame is begun while one is still on its way. Frames are never queued.
// A frame the terminal takes nothing of for the stall limit gives the output
// up: nothing waits for it after that. Every write keeps to the run's one
// output deadline (output_deadline.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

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
