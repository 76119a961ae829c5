// The runtime's console layer: teletype output through the BIOS character
// path (or straight into text memory), and the Ctrl-Break check.
#pragma once

namespace pc {

// One character through the console path, controls included; breakMark for
// the mark that Ctrl-Break writes.
void ConsoleOut(char character, bool breakMark = false);
// If Ctrl-Break was noted: empty the key buffer, write "^C" and a line end
// at the cursor and end the run with exit code 255.
void CtrlBreakCheck();

}  // namespace pc
