// A slideshow (--again): once a picture is finished it stays for a pause,
// then the next landscape grows on the same screen, and so on until a key,
// which ends the run as ever. Each landscape is a whole run of the program's
// sequence on a machine booted afresh: the sequence itself never repeats.
#pragma once

#include <chrono>
#include <optional>
#include <span>

#include "pc_model.h"

namespace pc {

// The longest pause: a day.
inline constexpr double LongestPause = 86400.0;

// A pause of text seconds, a plain decimal number from 0 to LongestPause
// ("2.5"); unset for anything else.
std::optional<std::chrono::nanoseconds> ParsePause(const char *text);

// The name after this one: the next hundredth of a second, 00:00:00.00
// after 23:59:59.99.
ClockReading NextLandscapeName(const ClockReading &name);

// The final wait of a slideshow: the pause, then the next landscape, which
// is the next name after a named one, else the clock's next reading. Without
// a pause it is the plain wait for a key.
class Slideshow : public FinalWait {
 public:
  explicit Slideshow(std::optional<std::chrono::nanoseconds> pause) : pause_(pause) {}

  void Begun(std::span<const std::uint8_t> /*video*/, std::span<const Rgb6, DacEntries> /*dac*/,
             const std::optional<ClockReading> & /*landscape*/) override {}
  [[nodiscard]] std::optional<std::chrono::nanoseconds> Pause() const override { return pause_; }
  [[noreturn]] void PauseOver() override;

 private:
  std::optional<std::chrono::nanoseconds> pause_;
};

// Runs sequence, the program's run (which ends the process itself), on the
// machine booted, and runs it again from the start on a machine booted
// afresh whenever a slideshow's pause is over.
void RunLandscapes(void (*sequence)());

}  // namespace pc
