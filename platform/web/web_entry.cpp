// The page's entry: one run of the program on the web screen. The page calls
// it again for a new landscape, each time in a fresh instance.
#include <emscripten.h>

#include "main_sequence.h"
#include "web_screen.h"

extern "C" EMSCRIPTEN_KEEPALIVE void landform_run(int fast) {
  static pc::WebScreen screen(fast != 0);
  pc::Boot(screen);
  MainSequence();
}
