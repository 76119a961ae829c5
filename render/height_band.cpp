#include "height_band.h"

#include "reals.h"

int HeightBand(float h) {
  if (h > 0.0F) {
    return static_cast<int>(RoundHalfEven((static_cast<long double>(h) + 1.0L) * 16.0L / 2.0L));
  }
  return WaterBand;
}
