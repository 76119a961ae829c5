// The whole engine into video memory: palette, terrain, sea and shading, as
// one landscape, with no screen and with a screen attached that takes a frame
// whenever one is due (drawing as fast as the machine goes) and looks at its
// input as often as a window does: the difference is what the engine pays for
// being shown. Then its two passes alone, and the floor under it, the random
// draws of one landscape alone.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "palette.h"
#include "pc_model.h"
#include "relief_shading.h"
#include "terrain_generation.h"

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

// 127,996 draws for the heights and one for the light, one after another:
// no engine can make a landscape faster.
void RandomDrawsOfOneLandscape(benchmark::State &state) {
  NullScreen screen;
  StartMachine(screen, 0);
  SeedFromClock();
  for (auto _ : state) {
    for (int i = 0; i < 127997; ++i) {
      // Keeps each draw without DoNotOptimize's memory clobber, which would
      // make every draw store and reload the generator's state.
      const ExtendedReal draw = RandomUnit();
      asm volatile("" : : "r"(draw.Significand()), "r"(draw.Exponent()));
    }
  }
}
BENCHMARK(RandomDrawsOfOneLandscape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
