#include "golden_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "hashes.h"
#include "terrain_generation.h"

namespace golden {

namespace {

// Every draw of a whole run: 4 corners, 2 for each of the other 63,996
// points, and the light.
constexpr std::size_t DrawsOfARun = 4 + 2 * 63996 + 1;

std::uint64_t SplitMix64(std::uint64_t &state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

// Draws spread evenly over [low, high], with exactly 0 and exactly 1 mixed in
// every few hundred draws, so that both ends reach the corners, both draws
// of a midpoint and the clamps. The last draw is the light's.
std::vector<ExtendedReal> Stream(std::uint64_t seed, ExtendedReal low, ExtendedReal high,
                                 std::array<ExtendedReal, 4> corners, ExtendedReal light) {
  std::vector<ExtendedReal> draws(corners.begin(), corners.end());
  std::uint64_t state = seed;
  while (draws.size() < DrawsOfARun - 1) {
    const std::size_t i = draws.size();
    const ExtendedReal unit =
        ExtendedReal(static_cast<std::int64_t>(SplitMix64(state) >> 11U)) * ExtendedReal(0x1p-53);
    if (i % 211 == 0) {
      draws.push_back(0);
    } else if (i % 223 == 0) {
      draws.push_back(1);
    } else {
      draws.push_back(low + (high - low) * unit);
    }
  }
  draws.push_back(light);
  return draws;
}

// n / 100 rounded once, as a decimal constant in extended precision is.
ExtendedReal Hundredths(int n) { return ExtendedReal(n) / 100; }

constexpr ClockReading KeyRunsClock{12, 34, 56, 78};
// Key checks before the sea pass: one at each of the subdivision's calls.
constexpr std::uint64_t SubdivisionChecks = 59889;

}  // namespace

const std::vector<GoldenCase> &GoldenCases() {
  static const std::vector<GoldenCase> cases = {
      {"clock-00:00:00.00", {0, 0, 0, 0}, {}, {}},
      {"clock-12:34:56.78", KeyRunsClock, {}, {}},
      {"clock-23:59:59.99", {23, 59, 59, 99}, {}, {}},
      // Scripted draws: an even spread lit from the left (t = pi), one leaning
      // high (mostly land) lit from the right (t = 0), one leaning low (mostly
      // sea) lit from the top.
      {"stream-even", {}, Stream(1, 0, 1, {0, 1, 1, 0}, 1), {}},
      {"stream-land",
       {},
       Stream(2, Hundredths(5), 1, {1, Hundredths(75), 1, Hundredths(50)}, 0),
       {}},
      {"stream-sea",
       {},
       Stream(3, 0, Hundredths(97), {0, Hundredths(50), Hundredths(60), Hundredths(30)},
              Hundredths(50)),
       {}},
      // A key during the top edge, in the middle of the subdivision and in
      // the middle of the shading: the picture as far as it was drawn.
      {"key-top-edge", KeyRunsClock, {}, KeyDuringWork{pc::Moment::VideoWrite, 150}},
      {"key-mid-subdivision", KeyRunsClock, {}, KeyDuringWork{pc::Moment::KeyCheck, 30000}},
      {"key-mid-shading",
       KeyRunsClock,
       {},
       KeyDuringWork{pc::Moment::KeyCheck, SubdivisionChecks + 320 + 159}},
  };
  return cases;
}

RunResults Run(const GoldenCase &golden) {
  pc::ScriptedScreen screen;
  screen.Clock = golden.Clock;
  screen.RandomStream = golden.Stream;
  if (golden.Key) {
    screen.KeyAt(golden.Key->When, golden.Key->N, pc::KeyStroke{'k', 0x25});
  }
  screen.KeyAt(pc::Moment::Wait, 0, pc::KeyStroke{' ', 0x39});
  const int code = screen.Run();
  return ReadBack(code);
}

std::vector<ClockReading> ManySeedsClocks() {
  // Spread over the day; every hundredth comes up three times.
  std::vector<ClockReading> clocks;
  for (unsigned i = 0; i < 300; ++i) {
    clocks.push_back(ClockReading{
        static_cast<std::uint8_t>(i % 24), static_cast<std::uint8_t>(i * 7 % 60),
        static_cast<std::uint8_t>(i * 13 % 60), static_cast<std::uint8_t>(i * 37 % 100)});
  }
  return clocks;
}

std::string ClockText(const ClockReading &clock) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", clock.Hours, clock.Minutes, clock.Seconds,
                clock.Hundredths);
  return text;
}

namespace {

struct SeedRecord {
  std::uint32_t Index;
  std::uint32_t SeaPoints;
  std::int32_t ExitCode;
  char Hash[33];
};

SeedRecord RunSeed(const std::vector<ClockReading> &clocks, std::size_t i) {
  GoldenCase golden{ClockText(clocks[i]), clocks[i], {}, {}};
  const RunResults results = Run(golden);
  std::vector<std::uint8_t> bytes = BytesOf(results, Result::Video);
  const std::vector<std::uint8_t> heights = BytesOf(results, Result::Heights);
  bytes.insert(bytes.end(), heights.begin(), heights.end());
  SeedRecord record{};
  record.Index = static_cast<std::uint32_t>(i);
  record.ExitCode = results.ExitCode;
  for (const std::uint32_t bits : results.Heights) {
    float h = 0;
    std::memcpy(&h, &bits, sizeof h);
    record.SeaPoints += h == SeaHeight ? 1U : 0U;
  }
  const std::string hash = Hash128(bytes);
  std::memcpy(record.Hash, hash.c_str(), sizeof record.Hash);
  return record;
}

void RunSeeds(const std::vector<ClockReading> &clocks, std::size_t first, std::size_t step,
              int out) {
  for (std::size_t i = first; i < clocks.size(); i += step) {
    const SeedRecord record = RunSeed(clocks, i);
    if (write(out, &record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
      _exit(2);
    }
  }
}

}  // namespace

ManySeedsOutcome RunManySeeds() {
  const std::vector<ClockReading> clocks = ManySeedsClocks();
  // Under an emulator (qemu-user), forked workers took over 8 minutes for
  // what one process does in half a minute: there, all in this one.
  const bool forked = std::getenv("LANDFORM_EMULATED") == nullptr;
  constexpr std::size_t Workers = 4;
  std::vector<SeedRecord> records(clocks.size());
  std::vector<bool> seen(clocks.size(), false);
  std::array<pid_t, Workers> children{};
  std::array<int, Workers> pipes{};
  ManySeedsOutcome outcome;
  for (std::size_t i = 0; !forked && i < clocks.size(); ++i) {
    records[i] = RunSeed(clocks, i);
    seen[i] = true;
  }
  for (std::size_t w = 0; forked && w < Workers; ++w) {
    int ends[2];
    if (pipe(ends) != 0) {
      throw std::runtime_error("pipe failed");
    }
    children[w] = fork();
    if (children[w] < 0) {
      throw std::runtime_error("fork failed");
    }
    if (children[w] == 0) {
      close(ends[0]);
      try {
        RunSeeds(clocks, w, Workers, ends[1]);
      } catch (...) {
        _exit(3);
      }
      _exit(0);
    }
    close(ends[1]);
    pipes[w] = ends[0];
  }
  for (std::size_t w = 0; forked && w < Workers; ++w) {
    SeedRecord record{};
    while (read(pipes[w], &record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
      if (record.Index < records.size()) {
        records[record.Index] = record;
        seen[record.Index] = true;
      }
    }
    close(pipes[w]);
    int status = 0;
    waitpid(children[w], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      outcome.Failure = "a worker running clock readings failed";
    }
  }
  std::string all;
  long sea = 0;
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    if (!seen[i]) {
      outcome.Failure = "no result for clock reading " + ClockText(clocks[i]);
      continue;
    }
    if (records[i].ExitCode != 0) {
      outcome.Failure = "clock reading " + ClockText(clocks[i]) + " ended with exit code " +
                        std::to_string(records[i].ExitCode);
    }
    outcome.RunHashes.emplace_back(records[i].Hash);
    all += records[i].Hash;
    sea += records[i].SeaPoints;
  }
  outcome.CombinedHash = Hash128(all.data(), all.size());
  outcome.Figure =
      std::to_string(clocks.size()) + " runs, sea points in all " + std::to_string(sea);
  return outcome;
}

}  // namespace golden
