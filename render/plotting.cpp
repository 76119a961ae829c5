#include "plotting.h"

#include "height_band.h"
#include "pc_services.h"
#include "terrain_grids.h"

void PlotGridPoint(std::int16_t x, std::int16_t y) {
  WriteVideoByte(PointPixel(x, y), PointColour(HeightAt(x, y), ShadeAt(x, y)));
}

void ShowStatus(std::string_view text) {
  SetTextCursor(StatusColumn, StatusRow);
  WriteConsoleText(text);
}
