/*
 * Turns heights into colour bands: 0.1875 gives 9.5, so 10; NaN gives water.
 */
#include "height_band.h"

#include "extended_real.h"

int HeightBand(float h) {
  if (h > 0.0F) {
    return static_cast<int>(((ExtendedReal(h) + 1) * 16 / 2).RoundHalfEven());
  }
  return WaterBand;
}
