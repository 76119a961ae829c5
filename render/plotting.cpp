#include "plotting.h"

#include "palette.h"
#include "pc_services.h"
#include "reals.h"
#include "terrain_grids.h"

void PutPixel(std::int16_t sx, std::int16_t sy, int colour) {
  WriteVideoByte(static_cast<std::uint16_t>(sy * 320 + sx),
                 static_cast<std::uint8_t>(colour & 0xFF));
}

void PlotGridPoint(std::int16_t x, std::int16_t y) {
  const float h = HeightAt(x, y);
  long band = WaterBand;
  if (h > 0.0F) {
    // Land bands 8..16; heights on a multiple of 1/16 round to the even band.
    band = RoundHalfEven((static_cast<long double>(h) + 1.0L) * 16.0L / 2.0L);
  }
  const int colour = ShadesPerBand * static_cast<int>(band) + ShadeAt(x, y);
  PutPixel(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1), colour);
}

void ShowStatus(std::string_view text) {
  SetTextCursor(StatusColumn, StatusRow);
  WriteConsoleText(text);
}
