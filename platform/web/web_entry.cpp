// The page's entry: one run of the program on the web screen, with the
// page's options (?fast, ?landscape=HH:MM:SS.hh). The page calls it again for
// a new landscape, each time in a fresh instance.
#include <emscripten.h>

#include <optional>
#include <string>

#include "landscape_name.h"
#include "main_sequence.h"
#include "page_bridge.h"
#include "pc_model.h"
#include "web_screen.h"

extern "C" EMSCRIPTEN_KEEPALIVE void landform_run(int fast, const char *landscape) {
  std::optional<ClockReading> start;
  if (*landscape != '\0') {
    std::string reason;
    start = pc::ParseLandscapeName(landscape, reason);
    if (!start) {
      pc::page::Refuse(("landform: landscape '" + std::string(landscape) +
                        "' is no landscape's name (HH:MM:SS.hh): " + reason)
                           .c_str());
    }
  }
  static pc::WebScreen screen(fast != 0, pc::MachineKeys());
  pc::Boot(screen, start);
  MainSequence();
}
