/*
 * Grid points become pixels by looking up stored height and shade; status text goes through the
 * console calls.
 */
#include "plotting.h"

#include "core_services.h"
#include "height_band.h"
#include "terrain_grids.h"

void PutPixel(std::int16_t sx, std::int16_t sy, int colour) {
  WriteVideoByte(ScreenPixel(sx, sy), static_cast<std::uint8_t>(colour & 0xFF));
}

void PlotGridPoint(std::int16_t x, std::int16_t y) {
  // Grid indices start at 1, pixels at 0: point (1, 1) lands on pixel (0, 0).
  PutPixel(static_cast<std::int16_t>(x - 1), static_cast<std::int16_t>(y - 1),
           PointColour(HeightAt(x, y), ShadeAt(x, y)));
}

void ShowStatus(std::string_view text) {
  // Placed before writing, so the text starts at the status cell.
  SetTextCursor(StatusColumn, StatusRow);
  WriteConsoleText(text);
}
