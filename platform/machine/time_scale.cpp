/*
 * Keeps one process-wide scale as a whole number of millionths and applies it to times in
 * milliseconds or nanoseconds. At start-up the environment's text is parsed and checked, and only
 * a value that passes is stored. From then on both time functions go through the same integer
 * arithmetic, so they round alike. The stored scale is 1 until it is set, so times asked for
 * earlier come back unchanged.
 */
#include "time_scale.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "system/visible_text.h"

namespace pc {

namespace {

// In millionths, so that a signal handler scales with integers only; set
// before any thread or handler reads it.
constexpr std::int64_t Unit = 1000000;
std::atomic<std::int64_t> scaleMillionths{Unit};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// At 0.25 the scale is 250000, and 1500000 gives 250000 from its whole million plus 125000 from
// the rest: 375000. Adding half a Unit rounds to nearest.
std::int64_t Scaled(std::int64_t amount) {
  if (amount == 0) {
    return 0;
  }
  // In two parts, so that no product overflows.
  const std::int64_t scale = scaleMillionths.load(std::memory_order_relaxed);
  const std::int64_t scaled = amount / Unit * scale + (amount % Unit * scale + Unit / 2) / Unit;
  // 16 at a scale of 0.01 rounds to 0 and becomes 1, so a short wait never turns into none.
  return scaled == 0 ? 1 : scaled;
}

}  // namespace

bool ParseTimeScale(const char *text, double &scale, std::string &reason) {
  // Digits and one point only: no sign, exponent, hex, "inf" or "nan".
  bool digits = false;
  int points = 0;
  for (const char *c = text; *c != '\0'; ++c) {
    if (*c >= '0' && *c <= '9') {
      digits = true;
    } else if (*c == '.') {
      ++points;
    } else {
      digits = false;
      break;
    }
  }
  char *end = nullptr;
  errno = 0;
  const double value = digits && points <= 1 ? std::strtod(text, &end) : NAN;
  // Refused text leaves NaN, which fails both comparisons, so the negated range test catches it
  // too.
  if (!(value >= SmallestTimeScale && value <= LargestTimeScale) || errno != 0 || end == nullptr ||
      *end != '\0') {
    reason = std::string(TimeScaleVariable) + " takes a number from 0.01 to 100";
    return false;
  }
  scale = value;
  return true;
}

bool TakeTimeScaleFromEnvironment(std::string &reason) {
  const char *text = std::getenv(TimeScaleVariable);
  if (text == nullptr || *text == '\0') {
    return true;
  }
  double scale = 1;
  if (!ParseTimeScale(text, scale, reason)) {
    reason += ", not '" + VisibleText(text) + "'";
    return false;
  }
  SetTimeScale(scale);
  return true;
}

void SetTimeScale(double scale) {
  scaleMillionths.store(std::llround(scale * static_cast<double>(Unit)));
}

double TimeScale() {
  return static_cast<double>(scaleMillionths.load(std::memory_order_relaxed)) /
         static_cast<double>(Unit);
}

int ScaledMilliseconds(int milliseconds) { return static_cast<int>(Scaled(milliseconds)); }

std::chrono::nanoseconds ScaledTime(std::chrono::nanoseconds time) {
  return std::chrono::nanoseconds(Scaled(time.count()));
}

}  // namespace pc
