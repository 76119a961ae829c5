// The whole engine into video memory: palette, terrain, sea and shading, as
// one landscape, with no screen and with a screen attached that takes a frame
// whenever one is due (drawing as fast as the machine goes) and looks at its
// input as often as a window does: the difference is what the engine pays for
// being shown. Then its two passes alone, the floor under it (the random
// draws of one landscape alone) and, above it, the same landscapes made by a
// straightforward program (straightforward_landscape.h).
//
// landform_bench --check N first makes N landscapes both ways and fails
// unless they are the same, height for height, pixel for pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "machine/pc_model.h"
#include "palette.h"
#include "relief_shading.h"
#include "straightforward_landscape.h"
#include "terrain_generation.h"
#include "terrain_grids.h"

namespace {

class NullScreen : public pc::Screen {
 public:
  void Present(const pc::Frame & /*frame*/) override {}
  void WaitForInput() override { throw std::logic_error("no keys here"); }
  void WriteStandardOutput(const char *, std::size_t) override {}
  [[noreturn]] void Exit(int code) override { throw code; }
};

// Frames as a fast window gets them; it only counts what it is handed.
class FrameTakingScreen : public NullScreen {
 public:
  [[nodiscard]] pc::FramePace Pace() const override {
    return pc::FramePace{pc::FramePace::Kind::Fast};
  }
  void Present(const pc::Frame &frame) override {
    ++Frames;
    Rows += frame.Changed.Bottom - frame.Changed.Top;
  }
  void TakeInput() override { ++Looks; }

  std::uint64_t Frames = 0;
  std::uint64_t Rows = 0;  // changed rows handed over
  std::uint64_t Looks = 0;
};

void Count(benchmark::State & /*state*/, const NullScreen & /*screen*/) {}
void Count(benchmark::State &state, const FrameTakingScreen &screen) {
  const auto perRun = [](std::uint64_t total) {
    return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  };
  state.counters["frames"] = perRun(screen.Frames);
  state.counters["rows"] = perRun(screen.Rows);
  state.counters["input looks"] = perRun(screen.Looks);
}

void StartMachine(NullScreen &screen, std::uint8_t hundredths) {
  pc::Boot(screen);
  pc::Machine &m = pc::TheMachine();
  m.StartClock = ClockReading{12, 0, 0, hundredths};
}

template <typename Shown>
void ShownLandscape(benchmark::State &state) {
  Shown screen;
  std::uint8_t hundredths = 0;
  for (auto _ : state) {
    StartMachine(screen, hundredths++);
    SetupPalette();
    SetConsoleThroughBios(true);
    SetTextAttribute(15);
    GenerateTerrain();
    ShadeRelief();
    benchmark::DoNotOptimize(pc::TheMachine().Video.data());
    state.counters["clock reads"] = static_cast<double>(pc::TheMachine().Pace.ClockReads());
  }
  Count(state, screen);
}

// With no screen: the engine alone.
void WholeLandscape(benchmark::State &state) { ShownLandscape<NullScreen>(state); }
void WholeLandscapeTakingFrames(benchmark::State &state) {
  ShownLandscape<FrameTakingScreen>(state);
}
BENCHMARK(WholeLandscape)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeLandscapeTakingFrames)->Unit(benchmark::kMillisecond);

// Heights and sea, with the two messages.
void GenerationPass(benchmark::State &state) {
  NullScreen screen;
  std::uint8_t hundredths = 0;
  for (auto _ : state) {
    StartMachine(screen, hundredths++);
    SetConsoleThroughBios(true);
    SetTextAttribute(15);
    GenerateTerrain();
    benchmark::DoNotOptimize(pc::TheMachine().Video.data());
  }
}
BENCHMARK(GenerationPass)->Unit(benchmark::kMillisecond);

// The shading of one landscape, again and again (a new light each time).
void ShadingPass(benchmark::State &state) {
  NullScreen screen;
  StartMachine(screen, 0);
  GenerateTerrain();
  for (auto _ : state) {
    ShadeRelief();
    benchmark::DoNotOptimize(pc::TheMachine().Video.data());
  }
}
BENCHMARK(ShadingPass)->Unit(benchmark::kMillisecond);

// 127,996 draws for the heights and one for the light, one after another, as
// the engine's fast paths take them (a double from each word): no engine can
// make a landscape faster.
void RandomDrawsOfOneLandscape(benchmark::State &state) {
  NullScreen screen;
  StartMachine(screen, 0);
  SeedFromClock();
  for (auto _ : state) {
    for (int i = 0; i < 127997; ++i) {
      // Keeps each draw without DoNotOptimize's memory clobber, which would
      // make every draw store and reload the generator's state.
      const double draw = RandomUnitDraw().Near();
#if defined(__x86_64__)
      asm volatile("" : : "x"(draw));  // in whichever register it is made
#elif defined(__aarch64__)
      asm volatile("" : : "w"(draw));
#else
      asm volatile("" : : "r"(BitCast<std::uint64_t>(draw)));
#endif
    }
  }
}
BENCHMARK(RandomDrawsOfOneLandscape)->Unit(benchmark::kMillisecond);

// The landscapes WholeLandscape makes, made the straightforward way.
template <bool (*MakeOne)(const ClockReading &, StraightforwardLandscape &)>
void Straightforward(benchmark::State &state) {
  const auto landscape = std::make_unique<StraightforwardLandscape>();
  std::uint8_t hundredths = 0;
  for (auto _ : state) {
    if (!MakeOne(ClockReading{12, 0, 0, hundredths++}, *landscape)) {
      state.SkipWithError("no x87 long double here");
      break;
    }
    benchmark::DoNotOptimize(landscape->Video.data());
  }
}
bool WithExtendedReals(const ClockReading &clock, StraightforwardLandscape &landscape) {
  MakeWithExtendedReals(clock, landscape);
  return true;
}
BENCHMARK(Straightforward<WithExtendedReals>)
    ->Name("StraightforwardExtendedReal")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Straightforward<MakeWithLongDoubles>)
    ->Name("StraightforwardLongDouble")
    ->Unit(benchmark::kMillisecond);

// The engine's landscape of this clock against the straightforward ones.
bool SameAsStraightforward(std::uint8_t hundredths) {
  NullScreen screen;
  StartMachine(screen, hundredths);
  SetupPalette();
  SetConsoleThroughBios(true);
  SetTextAttribute(15);
  GenerateTerrain();
  ShadeRelief();
  const pc::Machine &m = pc::TheMachine();
  const auto same = [&](const StraightforwardLandscape &made) {
    for (std::size_t x = 0; x < 320; ++x) {
      for (std::size_t y = 0; y < 200; ++y) {
        const auto at = static_cast<std::int16_t>(1 + x);
        const auto down = static_cast<std::int16_t>(1 + y);
        if (std::memcmp(&HeightAt(at, down), &made.Heights[x][y], sizeof(float)) != 0 ||
            ShadeAt(at, down) != made.Shades[x][y] ||
            m.Video[PointPixel(at, down)] != made.Video[y * 320 + x]) {
          return false;
        }
      }
    }
    for (std::size_t i = 0; i < 256; ++i) {
      const pc::Rgb6 entry = m.Dac[i];
      if (entry.Red != made.Dac[3 * i] || entry.Green != made.Dac[3 * i + 1] ||
          entry.Blue != made.Dac[3 * i + 2]) {
        return false;
      }
    }
    return true;
  };
  const auto made = std::make_unique<StraightforwardLandscape>();
  MakeWithExtendedReals(ClockReading{12, 0, 0, hundredths}, *made);
  if (!same(*made)) {
    std::fprintf(stderr, "12:00:00.%02u: the extended straightforward landscape differs\n",
                 hundredths);
    return false;
  }
  if (MakeWithLongDoubles(ClockReading{12, 0, 0, hundredths}, *made) && !same(*made)) {
    std::fprintf(stderr, "12:00:00.%02u: the long double straightforward landscape differs\n",
                 hundredths);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
      if (!SameAsStraightforward(static_cast<std::uint8_t>(i % 100))) {
        return 1;
      }
    }
    std::printf("the engine and the straightforward program: the same %d landscapes\n", count);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
