// What the web screen asks of the page it is on (landform-page.js carries
// each out). The waits hand control back to the page until it answers
// (Asyncify), so that one run stays one long sequence.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::page {

// The picture (mode 13h) or the text screen is shown; a new text screen is empty.
void ShowMode(bool graphics);
// Where the picture's colour indices (64,000) and the DAC's 6-bit entries
// (768) are, for "save picture".
void Picture(const std::uint8_t *video, const std::uint8_t *dac);
// The landscape's name (HH:MM:SS.hh), once the run has one: for the page's
// title and the saved picture.
void Landscape(const char *name);
// The canvas's size in device pixels.
void CanvasSize(int &width, int &height);
// Copies [left, right) x [top, bottom) of a width x height block of RGBA
// pixels onto the canvas.
void Draw(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
          int bottom);
// Text for the text screen, as the console writes it (CR, LF).
void WriteText(const char *text, std::size_t length);
// The next key the page took in: its KeyboardEvent.code into code (size
// bytes) and its modifier bits (web_keys.h); false when there is none.
bool NextKey(char *code, std::size_t size, unsigned &modifiers);
// Until a key comes or the canvas changes size.
void WaitForInput();
// Lets the page draw and take in events, and comes back at once.
void Yield();
// An option the page was given is wrong: the page says why and starts no run.
[[noreturn]] void Refuse(const char *message);
// The run ended with code: the page shows it; this run is left for good.
[[noreturn]] void End(int code);

}  // namespace pc::page
