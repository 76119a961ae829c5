#include "main_sequence.h"

#include "core_services.h"
#include "palette.h"
#include "plotting.h"
#include "relief_shading.h"
#include "terrain_generation.h"

namespace {

constexpr const char *Notice[] = {
    "Landform: a fractal landscape, grown point by point and lit as a relief map.",
    "Copyright (c) 2026 the Landform developers.",
    "Free software under the MIT licence: use it, change it and pass copies on.",
};

}  // namespace

void MainSequence() {
  SetupPalette();
  // From here on, all text is drawn by the BIOS in the current mode.
  SetConsoleThroughBios(true);
  SetTextAttribute(TextColour);

  GenerateTerrain();
  ShadeRelief();

  // One key, both codes of an extended one.
  if (ReadKeyCode() == 0) {
    ReadKeyCode();
  }

  SetVideoMode(TextMode);
  for (const char *line : Notice) {
    WriteConsoleLine(line);
  }
  EndProgram(0);
}
