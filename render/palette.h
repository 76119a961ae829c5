// The screen mode and the 256-colour palette: black, then 17 bands of 15 shades.
#pragma once

#include <cstdint>

inline constexpr int BandCount = 17;
inline constexpr int ShadesPerBand = 15;

// Mode 13h and all 256 palette entries; entry 15 x band + shade for shade 1..15.
void SetupPalette();
