// The terminal screen, opened on standard input and output.
#pragma once

#include <memory>
#include <string>

#include "machine/key_sink.h"
#include "machine/screen.h"

namespace pc {

// The terminal on standard input and output, giving its keys to keys; null,
// with the reason, when there is none that can be used.
std::unique_ptr<Screen> OpenTerminalScreen(const ScreenOptions &options, KeySink &keys,
                                           std::string &reason);

}  // namespace pc
