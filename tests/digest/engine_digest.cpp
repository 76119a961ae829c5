// One line per clock seed: a digest of everything a whole run shows and
// leaves behind: every moment in order (key checks, video writes with their
// offset and value, console characters, palette writes), then the heights,
// the shades, the picture and the palette. Two builds of the engine that
// print the same lines behave the same for those seeds.
//
// Usage: landform_engine_digest FIRST COUNT   (seed = hundredths of the day)
//        landform_engine_digest FIRST COUNT --expect DIGEST
// The second form prints one digest of all the seeds' digests and fails
// unless it is DIGEST: the check that another machine runs as this one.
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "bit_cast.h"
#include "machine/pc_model.h"
#include "scripted_screen.h"
#include "terrain_grids.h"

namespace {

// FNV-1a, 64 bits, over bytes in one defined order: integers and floats' bit
// patterns least significant byte first, whatever the machine's own
// order (x86-64's, so that its digests stay what they were).
class Digest {
 public:
  void AddBytes(const std::uint8_t *bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      AddByte(bytes[i]);
    }
  }
  template <std::integral T>
  void Add(T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof bits; ++i) {
      AddByte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
  }
  void Add(float value) { Add(BitCast<std::uint32_t>(value)); }
  [[nodiscard]] std::uint64_t Value() const { return value_; }

 private:
  void AddByte(std::uint8_t byte) { value_ = (value_ ^ byte) * 0x100000001B3ULL; }
  std::uint64_t value_ = 0xCBF29CE484222325ULL;
};

ClockReading ClockOf(std::uint32_t seed) {
  return ClockReading{static_cast<std::uint8_t>(seed / 360000U % 24U),
                      static_cast<std::uint8_t>(seed / 6000U % 60U),
                      static_cast<std::uint8_t>(seed / 100U % 60U),
                      static_cast<std::uint8_t>(seed % 100U)};
}

std::uint64_t RunDigest(std::uint32_t seed) {
  Digest digest;
  pc::ScriptedScreen screen;
  screen.Clock = ClockOf(seed);
  screen.RecordVideoWrites = true;
  screen.KeyAt(pc::Moment::Wait, 0, pc::KeyStroke{'q', 0x10});
  screen.Observer = [&](pc::Moment when, std::uint64_t n) {
    digest.Add(static_cast<int>(when));
    digest.Add(n);
    if (when == pc::Moment::VideoWrite) {
      const std::uint16_t offset = screen.VideoWriteOffsets().back();
      digest.Add(offset);
      digest.Add(pc::TheMachine().Video[offset]);
    }
  };
  const int code = screen.Run();
  digest.Add(code);
  for (std::int16_t x = 1; x <= GridWidth; ++x) {
    for (std::int16_t y = 1; y <= GridHeight; ++y) {
      digest.Add(HeightAt(x, y));
    }
  }
  digest.AddBytes(ShadeGrid, static_cast<std::size_t>(GridWidth) * GridHeight);
  const pc::Machine &m = pc::TheMachine();
  digest.AddBytes(m.Video.data(), pc::VideoBytes);
  for (const pc::Rgb6 &entry : m.Dac) {
    digest.Add(entry.Red);
    digest.Add(entry.Green);
    digest.Add(entry.Blue);
  }
  digest.Add(screen.RandomDraws());
  digest.Add(m.KeyChecks.Total());
  return digest.Value();
}

}  // namespace

int main(int argc, char **argv) {
  const bool expect = argc == 5 && std::strcmp(argv[3], "--expect") == 0;
  if (argc != 3 && !expect) {
    std::fprintf(stderr, "usage: %s FIRST COUNT [--expect DIGEST]\n", argv[0]);
    return 2;
  }
  const auto first = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  const auto count = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  Digest all;
  for (std::uint32_t seed = first; seed < first + count; ++seed) {
    const std::uint64_t value = RunDigest(seed);
    if (expect) {
      all.Add(value);
    } else {
      std::printf("%u %016llx\n", seed, static_cast<unsigned long long>(value));
    }
  }
  if (!expect) {
    return 0;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(all.Value()));
  std::printf("seeds %u to %u: %s\n", first, first + count - 1, text);
  if (std::strcmp(text, argv[4]) != 0) {
    std::printf("expected %s\n", argv[4]);
    return 1;
  }
  return 0;
}
