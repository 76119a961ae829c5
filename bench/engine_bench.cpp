// The whole engine into video memory with no screen: palette, terrain, sea
// and shading, as one landscape.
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

void WholeLandscape(benchmark::State &state) {
  NullScreen screen;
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
  }
}
BENCHMARK(WholeLandscape)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
