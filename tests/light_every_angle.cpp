// The light's cos t and sin t for every float t in [0, pi] (t is a draw times
// pi, rounded to a float) against the x87's cosl and sinl rounded to floats.
// Slow: the floats are dealt to SHARDS shards, which THREADS threads take in
// turn. Usage: landform_light_every_angle SHARDS THREADS [--list], where
// --list prints the angles the double evaluation leaves to the double-double
// one.
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "extended_constants.h"
#include "trigonometry.h"

namespace {

struct ShardOutcome {
  std::uint64_t Checked = 0;
  std::uint64_t Wrong = 0;
  std::uint64_t Precise = 0;
  std::string Report;  // the first differences, and with --list the precise angles
};

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
void Append(std::string &report, const char *format, double a, double b, double c, double d,
            double e = 0) {
  char line[160];
  std::snprintf(line, sizeof line, format, a, b, c, d, e);
  report += line;
}

// Every shards-th float, so that each shard has its share of the small
// angles (most floats) and of the large ones.
ShardOutcome CheckShard(std::uint64_t shard, std::uint64_t shards, bool list) {
  // Every float from 0 to pi rounded to a float, the largest t a draw of 1 gives.
  const std::uint64_t count = std::uint64_t{std::bit_cast<std::uint32_t>(Pi.ToFloat())} + 1;
  ShardOutcome out;
  for (std::uint64_t bits = shard; bits < count; bits += shards, ++out.Checked) {
    const auto t = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const auto cosine = static_cast<float>(cosl(t));
    const auto sine = static_cast<float>(sinl(t));
    if (std::bit_cast<std::uint32_t>(CosineToFloat(t)) != std::bit_cast<std::uint32_t>(cosine) ||
        std::bit_cast<std::uint32_t>(SineToFloat(t)) != std::bit_cast<std::uint32_t>(sine)) {
      if (++out.Wrong <= 20) {
        Append(out.Report, "t = %a: cos %a sin %a, the x87's %a %a\n", static_cast<double>(t),
               static_cast<double>(CosineToFloat(t)), static_cast<double>(SineToFloat(t)),
               static_cast<double>(cosine), static_cast<double>(sine));
      }
    }
    const bool cosineUndecided = !FastCosineToFloat(t).has_value();
    const bool sineUndecided = !FastSineToFloat(t).has_value();
    if (cosineUndecided || sineUndecided) {
      ++out.Precise;
      if (list) {
        Append(out.Report, cosineUndecided ? "%a cos %a %a\n" : "%a sin %a %a\n",
               static_cast<double>(t), static_cast<double>(cosine), static_cast<double>(sine), 0);
      }
    }
  }
  return out;
}
#endif

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHARDS THREADS [--list]\n", argv[0]);
    return 2;
  }
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
  const std::uint64_t shards = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t threads = std::strtoull(argv[2], nullptr, 10);
  const bool list = argc > 3 && std::string(argv[3]) == "--list";
  if (shards == 0 || threads == 0) {
    std::fprintf(stderr, "%s: SHARDS and THREADS must be at least 1\n", argv[0]);
    return 2;
  }
  std::vector<ShardOutcome> outcomes(shards);
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> workers;
  for (std::uint64_t i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      for (std::uint64_t shard = next++; shard < shards; shard = next++) {
        outcomes[shard] = CheckShard(shard, shards, list);
      }
    });
  }
  for (std::thread &worker : workers) {
    worker.join();
  }
  ShardOutcome all;
  for (const ShardOutcome &outcome : outcomes) {
    std::fputs(outcome.Report.c_str(), stdout);
    all.Checked += outcome.Checked;
    all.Wrong += outcome.Wrong;
    all.Precise += outcome.Precise;
  }
  std::printf("%llu angles, %llu differ from the x87's, %llu decided by double-double\n",
              static_cast<unsigned long long>(all.Checked),
              static_cast<unsigned long long>(all.Wrong),
              static_cast<unsigned long long>(all.Precise));
  return all.Wrong == 0 ? 0 : 1;
#else
  std::printf("skipped: this machine has no x87 long double to compare with\n");
  return 0;
#endif
}
