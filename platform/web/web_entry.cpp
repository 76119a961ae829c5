// The page's entry: one run of the program on the web screen, with the
// page's options (?fast, ?landscape=HH:MM:SS.hh, ?again=SECONDS). The page
// calls it again for a new landscape, each time in a fresh instance; a
// slideshow's landscapes follow one another in the one run, as natively.
#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "machine/pc_model.h"
#include "machine/slideshow.h"
#include "main_sequence.h"
#include "page_bridge.h"
#include "picture/landscape_name.h"
#include "system/visible_text.h"
#include "web_screen.h"

// landscape is length bytes of UTF-8, as the page has them: a NUL among them
// is one of them, not their end, so that a name with anything after it is
// refused whole.
extern "C" EMSCRIPTEN_KEEPALIVE void landform_run(int fast, const char *landscape, int length,
                                                  const char *again) {
  std::optional<ClockReading> start;
  const std::string_view name(landscape, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (!name.empty()) {
    std::string reason;
    start = pc::ParseLandscapeName(name, reason);
    if (!start) {
      pc::page::Refuse(("landform: landscape '" + pc::VisibleText(name) +
                        "' is no landscape's name (HH:MM:SS.hh): " + reason)
                           .c_str());
    }
  }
  if (again != nullptr && *again != '\0') {
    const auto pause = pc::ParsePause(again);
    if (!pause) {
      pc::page::Refuse(("landform: again '" + pc::VisibleText(again) +
                        "' is no number of seconds from 0 to 86400")
                           .c_str());
    }
    static pc::Slideshow slideshow(pause);
    pc::SetFinalWait(&slideshow);
  }
  static pc::WebScreen screen(fast != 0, pc::MachineKeys());
  pc::Boot(screen, start);
  pc::RunLandscapes(MainSequence);
}
