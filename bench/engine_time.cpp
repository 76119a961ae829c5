// The time of one landscape made by the engine with no screen, as the
// benchmark's WholeLandscape makes it, for builds that have no Google
// Benchmark: the web build runs it under node beside the native one.
//
// Usage: landform_engine_time COUNT   (prints the median of COUNT landscapes, in ms)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "machine/pc_model.h"
#include "palette.h"
#include "relief_shading.h"
#include "terrain_generation.h"

namespace {

class NullScreen : public pc::Screen {
 public:
  void Present(const pc::Frame & /*frame*/) override {}
  void WaitForInput() override { std::abort(); }
  void WriteStandardOutput(const char * /*text*/, std::size_t /*length*/) override {}
  [[noreturn]] void Exit(int /*code*/) override { std::abort(); }
};

}  // namespace

int main(int argc, char **argv) {
  const int count = argc == 2 ? std::atoi(argv[1]) : 0;
  if (count < 1) {
    std::fprintf(stderr, "usage: %s COUNT\n", argv[0]);
    return 2;
  }
  NullScreen screen;
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pc::Boot(screen, ClockReading{12, 0, 0, static_cast<std::uint8_t>(i % 100)});
    SetupPalette();
    SetConsoleThroughBios(true);
    SetTextAttribute(15);
    GenerateTerrain();
    ShadeRelief();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::nth_element(times.begin(), times.begin() + count / 2, times.end());
  std::printf("%.4f\n", times[static_cast<std::size_t>(count / 2)]);
  return 0;
}
