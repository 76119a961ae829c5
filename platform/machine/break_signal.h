// Ctrl-Break noted from a signal handler or another thread, where the
// machine cannot be touched: a flag that the machine takes in at its next
// service call, as if the key had been pressed then. Async-signal-safe.
#pragma once

namespace pc {

void SignalCtrlBreak();
[[nodiscard]] bool CtrlBreakSignalled();

}  // namespace pc
