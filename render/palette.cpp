#include "palette.h"

#include "pc_services.h"
#include "reals.h"

namespace {

// The component trunc(v x factor). Both are floats, so their product has at
// most 48 significant bits: it is exact in double as in extended precision,
// and truncating the double needs no switch of the x87 control word.
void WriteComponent(float v, float factor) {
  WriteDacComponent(static_cast<std::uint8_t>(
      static_cast<int>(static_cast<double>(v) * static_cast<double>(factor))));
}

}  // namespace

void SetupPalette() {
  SetVideoMode(GraphicsMode);
  SetDacWriteIndex(0);
  WriteDacComponent(0);
  WriteDacComponent(0);
  WriteDacComponent(0);

  // Along the bands the hue turns once round the colour circle while the
  // colour fades to grey; along the shades the brightness rises.
  for (int i = 0; i < BandCount; ++i) {
    const auto s = static_cast<float>(1.0L - static_cast<long double>(i) / 16.0L);
    const auto p = static_cast<float>(static_cast<long double>(i) * TwoPi / 17.0L);
    const auto red = static_cast<float>(
        std::sin(QuarterPi + static_cast<long double>(p) + TwoThirdsPi) * s / 1.5L + 1.0L);
    const auto green = static_cast<float>(
        std::sin(QuarterPi + static_cast<long double>(p) - TwoThirdsPi) * s / 2.0L + 1.0L);
    const auto blue =
        static_cast<float>(std::sin(QuarterPi + static_cast<long double>(p)) * s / 1.0L + 1.0L);
    for (int j = 1; j <= ShadesPerBand; ++j) {
      const auto v = static_cast<float>(31.0L * static_cast<long double>(j) / 15.0L *
                                        (2.0L - std::sqrt(static_cast<long double>(s))));
      WriteComponent(v, red);
      WriteComponent(v, green);
      WriteComponent(v, blue);
    }
  }
}
