// The whole engine into video memory: palette, terrain, sea and shading, as
// one landscape. With no screen, and with a screen attached that takes a
// frame whenever one is due (drawing as fast as the machine goes) and looks
// at its input as often as a window does: the difference is what the engine
// pays for being shown.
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
  const auto perRun = [&state](std::uint64_t total) {
    return benchmark::Counter(static_cast<double>(total), benchmark::Counter::kAvgIterations);
  };
  state.counters["frames"] = perRun(screen.Frames);
  state.counters["rows"] = perRun(screen.Rows);
  state.counters["input looks"] = perRun(screen.Looks);
}

template <typename Shown>
void WholeLandscape(benchmark::State &state) {
  Shown screen;
  std::uint8_t hundredths = 0;
  for (auto _ : state) {
    pc::Boot(screen);
    pc::Machine &m = pc::TheMachine();
    m.ForTests.ClockFixed = true;
    m.ForTests.FixedClock = ClockReading{12, 0, 0, hundredths++};
    SetupPalette();
    SetConsoleThroughBios(true);
    SetTextAttribute(15);
    GenerateTerrain();
    ShadeRelief();
    benchmark::DoNotOptimize(m.Video.data());
    state.counters["clock reads"] = static_cast<double>(m.Pace.ClockReads());
  }
  Count(state, screen);
}

void WithNoScreen(benchmark::State &state) { WholeLandscape<NullScreen>(state); }
void WithAScreenTakingFrames(benchmark::State &state) { WholeLandscape<FrameTakingScreen>(state); }
BENCHMARK(WithNoScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(WithAScreenTakingFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
