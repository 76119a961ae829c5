// How much of what was sent is still on its way to the terminal. The kernel
// tells this for a serial line (TIOCOUTQ) but not for a pseudo-terminal, whose
// reader (tmux, ssh, a throttled pipe) may hold any amount; so each frame ends
// with a status report request, which the terminal answers only once it has
// taken in everything before it. A new frame starts only while what is still
// unanswered is at most one frame's budget, and holds no more than the link
// carries in a short while: the link always has the next frame to carry while
// the program waits for its next turn, yet no more than two frames' worth is
// ever on its way. Frames are merged, never queued.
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
  [[nodiscard]] bool Behind(double bytesPerSecond, Clock::time_point now) const;
  void RestartBehind();
  // Requests are worth sending: the terminal answers them, or may.
  [[nodiscard]] bool Probing() const { return !silent_; }
  [[nodiscard]] std::size_t Outstanding() const { return probes_.size(); }
  // How long answers have been owed: since the last answer, or since the
  // first request after all were answered; zero with none owed.
  [[nodiscard]] Clock::duration OwedFor(Clock::time_point now) const {
    return probes_.empty() ? Clock::duration::zero() : now - owedSince_;
  }
  // The terminal still answers: answers are owed, for less than Silence.
  [[nodiscard]] bool Answering(Clock::time_point now) const {
    return !probes_.empty() && OwedFor(now) < Silence;
  }
  // Bytes of the frames whose requests are unanswered.
  [[nodiscard]] std::size_t OutstandingBytes() const;
  // Forget the requests on their way (the terminal was given away meanwhile).
  void Reset();

  // Link rate taken before the first answer, and the least budget.
  static constexpr std::size_t SmallestBudget = 1024;
  // The budget for a terminal that does not answer, whose link's rate is
  // never known.
  static constexpr std::size_t UnansweredBudget = 4096;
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
  // Answers are owed since owedSince_ (the last answer, or the first request
  // after all were answered): requests given up on keep it. The link went on
  // to the next frame's bytes then.
  Clock::time_point owedSince_{};
  bool owing_ = false;
  double bytesPerSecond_ = 0;
};

}  // namespace pc
