// A window whose X server goes away (killed, or the session ended) must not
// leave the run hanging or dying half-way inside Xlib: it ends at once with a
// message and exit code 1.
#pragma once

namespace pc {

// Call after SDL has opened the X11 display.
void EndRunWhenDisplayIsLost();

}  // namespace pc
