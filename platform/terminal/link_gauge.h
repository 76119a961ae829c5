// How much of what was sent is still on its way to the terminal. The kernel
// tells this for a serial line (TIOCOUTQ) but not for a pseudo-terminal, whose
// reader (tmux, ssh, a throttled pipe) may hold any amount; so each frame ends
// with a status report request, which the terminal answers only once it has
// taken in everything before it. A new frame starts only when the last one has
// been answered, and holds no more than the link carries in a short while:
// frames are merged, never queued.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace pc {

class LinkGauge {
 public:
  using Clock = std::chrono::steady_clock;

  // A frame of frameBytes went out, ending at byte offset end of everything
  // handed to the terminal; probed when it ends with a status request;
  // filled when it stopped at the budget with more to send.
  void FrameSent(std::uint64_t end, std::size_t frameBytes, bool probed, Clock::time_point now,
                 bool filled = false);
  // The terminal answered the oldest request.
  void Answered(Clock::time_point now);
  // Only the first written bytes reached the terminal; requests after them
  // were never sent.
  void Dropped(std::uint64_t written);
  // Whether a new frame may start now; queued is what the kernel still holds.
  bool MayStartFrame(std::size_t queued, Clock::time_point now);
  // How many bytes of cells the next frame may carry.
  [[nodiscard]] std::size_t Budget() const;
  // The link carries less than the picture makes: every frame for BehindTime
  // has filled its budget, and the answers show less than bytesPerSecond.
  // Only frames sent after an answer count, and since the last
  // RestartBehind: a frame that fills its budget before the rate is known,
  // or a burst such as a whole picture drawn afresh, shows nothing of the link.
  [[nodiscard]] bool Behind(long double bytesPerSecond, Clock::time_point now) const;
  void RestartBehind();
  // Requests are worth sending: the terminal answers them, or may.
  [[nodiscard]] bool Probing() const { return !silent_; }
  [[nodiscard]] std::size_t Outstanding() const { return probes_.size(); }
  // Forget the requests on their way (the terminal was given away meanwhile).
  void Reset();

  // Link rate taken before the first answer, and the least budget.
  static constexpr std::size_t SmallestBudget = 4096;
  // A frame should be through the link in about this long.
  static constexpr auto FrameTime = std::chrono::milliseconds(100);
  // With no answer ever after this long, the terminal does not answer.
  static constexpr auto Silence = std::chrono::seconds(3);
  // How long frames must keep filling their budget to show a link behind.
  static constexpr auto BehindTime = std::chrono::seconds(1);

 private:
  struct Probe {
    std::uint64_t End;
    std::size_t Bytes;
    Clock::time_point Sent;
  };

  std::deque<Probe> probes_;
  bool heard_ = false;
  bool silent_ = false;
  bool heardSinceRestart_ = false;
  bool filling_ = false;  // every frame since fillingSince_ has filled its budget
  Clock::time_point fillingSince_{};
  long double bytesPerSecond_ = 0;
};

}  // namespace pc
