// The services of the PC that the program reaches the outside world through:
// screen, palette, text console, keyboard, clock, heap, random source and exit.
// This header is the whole seam between the program and whatever plays the PC.
#pragma once

#include <cstdint>
#include <string_view>

#include "extended_real.h"
#include "unit_draw.h"

// Video modes the program uses.
inline constexpr std::uint8_t TextMode = 0x03;      // 80 x 25 colour text
inline constexpr std::uint8_t GraphicsMode = 0x13;  // 320 x 200, 256 colours

struct ClockReading {
  std::uint8_t Hours;
  std::uint8_t Minutes;
  std::uint8_t Seconds;
  std::uint8_t Hundredths;

  bool operator==(const ClockReading &) const = default;
};

// Screen.
void SetVideoMode(std::uint8_t mode);
void SetDacWriteIndex(std::uint8_t index);
void WriteDacComponent(std::uint8_t value);
void WriteVideoByte(std::uint16_t offset, std::uint8_t value);
// The same as count WriteVideoByte calls in order, values[i] at offset + i x
// stride (in 16-bit arithmetic, as the offsets are), faster.
void WriteVideoBytes(std::uint16_t offset, std::uint16_t stride, const std::uint8_t *values,
                     int count);

// Text console. Until the BIOS path is turned on, text goes straight into text
// video memory (which mode 13h does not show); through the BIOS it is drawn in
// the current mode, in the current attribute.
void SetConsoleThroughBios(bool throughBios);
void SetTextAttribute(std::uint8_t attribute);
void SetTextCursor(std::int16_t column, std::int16_t row);
void WriteConsoleText(std::string_view text);
void WriteConsoleLine(std::string_view text);

// Keyboard.
bool KeyWaiting();
std::uint8_t ReadKeyCode();

// Clock, heap, exit.
ClockReading TimeOfDay();
void *AllocateBlock(std::uint16_t size);
[[noreturn]] void EndProgram(std::uint8_t code);

// Random source: uniform on [0, 1], both ends included, in extended precision.
ExtendedReal RandomUnit();
// The same draw for a fast path: a double near it, and its value on demand.
UnitDraw RandomUnitDraw();
void SeedFromClock();
