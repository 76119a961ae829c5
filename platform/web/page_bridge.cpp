/*
 * Carries typed C++ calls over to the page's JavaScript object. Pictures and pixels cross as
 * addresses in the program's memory, strings are decoded from UTF-8 there, and numeric results
 * come back as one int. The waits suspend the run until the page's promise settles, while Refuse
 * and End leave it by a throw.
 */
#include "page_bridge.h"

#include <emscripten.h>

#include <cstdlib>

// Module.page is the page's side of each call (landform-page.js).
// NOLINTBEGIN: the bodies are JavaScript (written so that clang-format leaves them as they are).
EM_JS(void, landform_show_mode, (int graphics), { Module.page.showMode(graphics ? true : false); });
EM_JS(void, landform_picture, (const void *video, const void *dac),
      { Module.page.picture(video, dac); });
EM_JS(void, landform_landscape, (const char *name), { Module.page.landscape(UTF8ToString(name)); });
EM_JS(int, landform_canvas_size, (), { return Module.page.canvasSize(); });
EM_JS(void, landform_draw,
      (const void *pixels, int width, int height, int left, int top, int right, int bottom),
      { Module.page.draw(pixels, width, height, left, top, right, bottom); });
// With a length given, the text needs no terminating NUL, though a NUL inside the range still ends
// it.
EM_JS(void, landform_write_text, (const char *text, int length),
      { Module.page.writeText(UTF8ToString(text, length)); });
// No key is -1 because 0 is a real answer, a key without modifiers. stringToUTF8 cuts the code to
// fit size bytes, its NUL included.
EM_JS(int, landform_next_key, (char *code, int size), {
  const key = Module.page.nextKey();
  if (!key) return -1;
  stringToUTF8(key.code, code, size);
  return key.modifiers;
});
EM_ASYNC_JS(void, landform_wait_for_input, (), { await Module.page.waitForInput(); });
EM_ASYNC_JS(void, landform_yield, (), { await Module.page.yieldToPage(); });
EM_JS(void, landform_end, (int code), { Module.page.end(code); });
EM_JS(void, landform_refuse, (const char *message), { Module.page.refuse(UTF8ToString(message)); });
// NOLINTEND

namespace pc::page {

void ShowMode(bool graphics) { landform_show_mode(graphics ? 1 : 0); }

void Picture(const std::uint8_t *video, const std::uint8_t *dac) { landform_picture(video, dac); }

void Landscape(const char *name) { landform_landscape(name); }

void CanvasSize(int &width, int &height) {
  // Width in the upper 16 bits, height in the lower: 0x064004B0 gives 1600 and 1200.
  const int packed = landform_canvas_size();
  width = packed >> 16;
  height = packed & 0xFFFF;
}

void Draw(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
          int bottom) {
  landform_draw(pixels, width, height, left, top, right, bottom);
}

void WriteText(const char *text, std::size_t length) {
  landform_write_text(text, static_cast<int>(length));
}

// Without a key, modifiers keeps its old value.
bool NextKey(char *code, std::size_t size, unsigned &modifiers) {
  const int got = landform_next_key(code, static_cast<int>(size));
  if (got < 0) {
    return false;
  }
  modifiers = static_cast<unsigned>(got);
  return true;
}

void WaitForInput() { landform_wait_for_input(); }

void Yield() { landform_yield(); }

void Refuse(const char *message) {
  landform_refuse(message);  // throws, as End does
  // Control does not get here after the throw; the call keeps the promise of [[noreturn]] on the
  // C++ side.
  std::abort();
}

void End(int code) {
  landform_end(code);  // throws: the page's end of the run
  std::abort();
}

}  // namespace pc::page
