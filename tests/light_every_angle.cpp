// The light's cos t and sin t for every float t in [0, pi] (t is a draw times
// pi, rounded to a float) against the x87's cosl and sinl rounded to floats.
// Slow: run in shards, side by side. Usage: landform_light_every_angle SHARD
// SHARDS [--list], where --list prints the angles the double evaluation
// leaves to the double-double one.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extended_constants.h"
#include "trigonometry.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHARD SHARDS [--list]\n", argv[0]);
    return 2;
  }
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
  const std::uint64_t shard = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t shards = std::strtoull(argv[2], nullptr, 10);
  const bool list = argc > 3 && std::string(argv[3]) == "--list";
  // Every float from 0 to pi rounded to a float, the largest t a draw of 1 gives.
  const std::uint64_t count = std::uint64_t{std::bit_cast<std::uint32_t>(Pi.ToFloat())} + 1;
  // Every shards-th float, so that each shard has its share of the small
  // angles (most floats) and of the large ones.
  std::uint64_t checked = 0;
  std::uint64_t wrong = 0;
  std::uint64_t precise = 0;
  for (std::uint64_t bits = shard; bits < count; bits += shards, ++checked) {
    const auto t = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const auto cosine = static_cast<float>(cosl(t));
    const auto sine = static_cast<float>(sinl(t));
    if (std::bit_cast<std::uint32_t>(CosineToFloat(t)) != std::bit_cast<std::uint32_t>(cosine) ||
        std::bit_cast<std::uint32_t>(SineToFloat(t)) != std::bit_cast<std::uint32_t>(sine)) {
      if (++wrong <= 20) {
        std::printf("t = %a: cos %a sin %a, the x87's %a %a\n", static_cast<double>(t),
                    static_cast<double>(CosineToFloat(t)), static_cast<double>(SineToFloat(t)),
                    static_cast<double>(cosine), static_cast<double>(sine));
      }
    }
    const bool cosineUndecided = !FastCosineToFloat(t).has_value();
    const bool sineUndecided = !FastSineToFloat(t).has_value();
    if (cosineUndecided || sineUndecided) {
      ++precise;
      if (list) {
        std::printf("%a %s %a %a\n", static_cast<double>(t), cosineUndecided ? "cos" : "sin",
                    static_cast<double>(cosine), static_cast<double>(sine));
      }
    }
  }
  std::printf("%llu angles, %llu differ from the x87's, %llu decided by double-double\n",
              static_cast<unsigned long long>(checked), static_cast<unsigned long long>(wrong),
              static_cast<unsigned long long>(precise));
  return wrong == 0 ? 0 : 1;
#else
  std::printf("skipped: this machine has no x87 long double to compare with\n");
  return 0;
#endif
}
