// The golden runs: whole runs on the scripted screen with fixed inputs, and
// the many clock readings run end to end for one combined hash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core_services.h"
#include "run_results.h"
#include "scripted_screen.h"

namespace golden {

struct KeyDuringWork {
  pc::Moment When;
  std::uint64_t N;
};

struct GoldenCase {
  std::string Name;
  ClockReading Clock;
  std::vector<ExtendedReal> Stream;  // empty: the machine's own generator, seeded by the clock
  std::optional<KeyDuringWork> Key;  // a key that cuts the work short; else one at the wait
};

const std::vector<GoldenCase> &GoldenCases();
RunResults Run(const GoldenCase &golden);

// Many seeds, one number: the clock readings, and each run's hash over its
// picture and its heights, combined in order.
std::vector<ClockReading> ManySeedsClocks();
struct ManySeedsOutcome {
  std::string CombinedHash;
  std::string Figure;
  std::vector<std::string> RunHashes;  // one a reading, to name the runs that changed
  std::string Failure;                 // a run that did not end as it should
};
// How much of each run's hash the values file keeps.
inline constexpr std::size_t RunHashDigits = 8;
// Spread over a few processes, as each run uses the one machine (but not
// under an emulator).
ManySeedsOutcome RunManySeeds();
// One line of words about a reading, for messages.
std::string ClockText(const ClockReading &clock);

}  // namespace golden
