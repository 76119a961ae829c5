#include "palette.h"

#include "core_services.h"
#include "extended_constants.h"
#include "trigonometry.h"

namespace {

constexpr ExtendedReal OneAndAHalf(1.5);

// The component trunc(v x factor). Both are floats, so their product has at
// most 48 significant bits: it is exact in double as in extended precision,
// so truncating the double is truncating the extended product.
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
    const float s = (1 - ExtendedReal(i) / 16).ToFloat();
    // s and p are floats; each expression is formed from them in extended precision.
    const ExtendedReal es(s);
    const ExtendedReal p((ExtendedReal(i) * TwoPi / 17).ToFloat());
    const float red = (Sine(QuarterPi + p + TwoThirdsPi) * es / OneAndAHalf + 1).ToFloat();
    const float green = (Sine(QuarterPi + p - TwoThirdsPi) * es / 2 + 1).ToFloat();
    const float blue = (Sine(QuarterPi + p) * es / 1 + 1).ToFloat();
    const ExtendedReal dimming = 2 - Sqrt(es);  // the same for every shade of the band
    for (int j = 1; j <= ShadesPerBand; ++j) {
      const float v = (31 * ExtendedReal(j) / 15 * dimming).ToFloat();
      WriteComponent(v, red);
      WriteComponent(v, green);
      WriteComponent(v, blue);
    }
  }
}
