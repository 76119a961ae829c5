// How much of what was sent is still on its way to the terminal. The kernel
// tells this for a serial line (TIOCOUTQ) but not for a pseudo-terminal, whose
// reader (tmux, ssh, a throttled pipe) may hold any amount, nor for the
// socket or pipe beyond it, where ssh keeps what the link has not carried
// yet; so each frame ends with a status report request, which the terminal
// answers only once it has taken in everything before it. The answers show
// the link's rate, and what is unanswered is kept within about 100 ms of it
// (the window): a new frame starts only while no more than half the window
// is unanswered, and carries no more than the rest, so the link always has
// the next frame to carry while an answer comes back, and a key's result
// waits behind no more than that. The rate is taken over the last quarter
// second or so of answers, so that answers that come in a burst (as a link
// hands on what it held back) do not make the link look faster than it is.
// Frames are merged, never queued.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/time_scale.h"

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
  // Whether a new frame may start now; queued is what the kernel still holds
  // (a serial line's queue).
  bool MayStartFrame(std::size_t queued, Clock::time_point now);
  // How many bytes of cells the next frame may carry: what the window has
  // room for.
  [[nodiscard]] std::size_t Budget() const;
  // About 100 ms of the link at the rate its answers show.
  [[nodiscard]] std::size_t Window() const;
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
  // Bytes of all the frames answered: what the link has shown it carries.
  [[nodiscard]] std::uint64_t AnsweredBytes() const { return answeredBytes_; }
  // How long answers have been owed: since the last answer, or since the
  // first request after all were answered; zero with none owed.
  [[nodiscard]] Clock::duration OwedFor(Clock::time_point now) const {
    return probes_.empty() ? Clock::duration::zero() : now - owedSince_;
  }
  // The terminal still answers: answers are owed, for less than Silence.
  [[nodiscard]] bool Answering(Clock::time_point now) const {
    return !probes_.empty() && OwedFor(now) < ScaledTime(Silence);
  }
  // Bytes of the frames whose requests are unanswered.
  [[nodiscard]] std::size_t OutstandingBytes() const;
  // Forget the requests on their way (the terminal was given away meanwhile).
  void Reset();

  // The window taken before the first answer, and the least one.
  static constexpr std::size_t SmallestBudget = 1024;
  static constexpr std::size_t SmallestWindow = 512;
  // The budget for a terminal that does not answer, whose link's rate is
  // never known.
  static constexpr std::size_t UnansweredBudget = 4096;
  // A frame should be through the link in about this long.
  static constexpr auto FrameTime = std::chrono::milliseconds(100);
  // With no answer ever after this long (at the time scale), the terminal
  // does not answer.
  static constexpr auto Silence = std::chrono::seconds(3);
  // How long frames must keep filling their budget to show a link behind.
  static constexpr auto BehindTime = std::chrono::seconds(1);
  // The rate is of the answers whose frames took the link this long, at least.
  static constexpr auto RateTime = std::chrono::milliseconds(250);

 private:
  struct Probe {
    std::uint64_t End;
    std::size_t Bytes;
    Clock::time_point Sent;
  };

  // A frame answered: its bytes, and how long the link worked on them.
  struct Carried {
    std::size_t Bytes;
    Clock::duration Took;
  };

  std::deque<Probe> probes_;
  std::deque<Carried> carried_;  // the latest, RateTime of them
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
  std::uint64_t answeredBytes_ = 0;
  bool queueHolding_ = false;  // frames held for the kernel's queue since then
  Clock::time_point queueHoldingSince_{};
};

}  // namespace pc
