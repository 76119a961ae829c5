// Memory that ran out outside the machine's heap (a library, a screen): the
// one way every screen and the launcher end the run then, without asking for
// more memory.
#pragma once

#include "screen.h"

namespace pc {

// The screen to give back should memory run out: the one opened, from the
// moment it is (null: none yet).
void GiveBackWhenShortOfMemory(Screen *screen);
// Give that screen back, say so and end with the heap's exit code.
[[noreturn]] void EndShortOfMemory();

}  // namespace pc
