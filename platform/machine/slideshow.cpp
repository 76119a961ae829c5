#include "slideshow.h"

#include <cstdlib>
#include <cstring>

namespace pc {

namespace {

// Thrown by the pause's end, out of the wait and the sequence that called
// it, to where the next run starts; nothing on the way holds a resource.
struct NextLandscape {
  std::optional<ClockReading> Start;
};

}  // namespace

std::optional<std::chrono::nanoseconds> ParsePause(const char *text) {
  if (text == nullptr || *text == '\0' || std::strspn(text, "0123456789.") != std::strlen(text)) {
    return std::nullopt;
  }
  char *end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !(seconds >= 0.0 && seconds <= LongestPause)) {
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(seconds));
}

ClockReading NextLandscapeName(const ClockReading &name) {
  ClockReading next = name;
  if (++next.Hundredths < 100) {
    return next;
  }
  next.Hundredths = 0;
  if (++next.Seconds < 60) {
    return next;
  }
  next.Seconds = 0;
  if (++next.Minutes < 60) {
    return next;
  }
  next.Minutes = 0;
  next.Hours = static_cast<std::uint8_t>((next.Hours + 1) % 24);
  return next;
}

void Slideshow::PauseOver() {
  const Machine &m = TheMachine();
  std::optional<ClockReading> next;
  if (m.StartClock) {
    next = NextLandscapeName(m.Landscape.value_or(*m.StartClock));
  }
  throw NextLandscape{next};
}

void RunLandscapes(void (*sequence)()) {
  for (;;) {
    try {
      sequence();
      return;
    } catch (const NextLandscape &next) {
      Reboot(next.Start);
    }
  }
}

}  // namespace pc
