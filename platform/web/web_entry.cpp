// The page's entry: one run of the program on the web screen, with the
// page's options (?fast, ?landscape=HH:MM:SS.hh). The page calls it again for
// a new landscape, each time in a fresh instance.
#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>

#include "landscape_name.h"
#include "main_sequence.h"
#include "page_bridge.h"
#include "pc_model.h"
#include "visible_text.h"
#include "web_screen.h"

// landscape is length bytes of UTF-8, as the page has them: a NUL among them
// is one of them, not their end, so that a name with anything after it is
// refused whole.
extern "C" EMSCRIPTEN_KEEPALIVE void landform_run(int fast, const char *landscape, int length) {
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
  static pc::WebScreen screen(fast != 0, pc::MachineKeys());
  pc::Boot(screen, start);
  MainSequence();
}
