// The page's entry: one run of the program on the web screen, with the
// page's options (?fast, ?landscape=HH:MM:SS.hh, ?again=SECONDS). The page
// calls it again for a new landscape, each time in a fresh instance; a
// slideshow's landscapes follow one another in the one run, as natively.
#include <emscripten.h>

#include <optional>
#include <string>

#include "landscape_name.h"
#include "main_sequence.h"
#include "page_bridge.h"
#include "pc_model.h"
#include "slideshow.h"
#include "web_screen.h"

extern "C" EMSCRIPTEN_KEEPALIVE void landform_run(int fast, const char *landscape,
                                                  const char *again) {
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
  if (again != nullptr && *again != '\0') {
    const auto pause = pc::ParsePause(again);
    if (!pause) {
      pc::page::Refuse(
          ("landform: again '" + std::string(again) + "' is no number of seconds from 0 to 86400")
              .c_str());
    }
    static pc::Slideshow slideshow(pause);
    pc::SetFinalWait(&slideshow);
  }
  static pc::WebScreen screen(fast != 0, pc::MachineKeys());
  pc::Boot(screen, start);
  pc::RunLandscapes(MainSequence);
}
