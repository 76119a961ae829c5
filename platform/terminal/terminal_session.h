// Holds the terminal for the run: raw keyboard, the picture screen, the
// signals, and the restore that gives the terminal back on every way out
// (the end of the run, exit() from anywhere, SIGTERM, SIGHUP, SIGQUIT,
// SIGABRT). The restore is async-signal-safe and runs once.
#pragma once

#include <string>

namespace pc {

// Saves the terminal's settings on input and switches it to raw keys: no
// echo, no line editing, Ctrl-C still a signal (Ctrl-Break), Ctrl-Z a plain
// key, Enter a carriage return. Output goes to output. Installs the signal
// handlers and the restore at exit. False, with the reason, when the
// terminal cannot be set.
bool TakeTerminal(int input, int output, std::string &reason);

// The alternate screen with the cursor hidden and no line wrap, for mode 13h.
void EnterPictureScreen();
// Back to the terminal's own screen, cursor shown. A frame partly written
// (see NoteFrameOpen) is cancelled first.
void LeavePictureScreen();
// Whether a frame has been partly written, so that a restore first ends the
// sequence it stopped in.
void NoteFrameOpen(bool open);

// Gives the terminal back: leaves the picture screen, restores the settings
// (TCSANOW: keys typed ahead stay for the shell). Later calls do nothing.
void GiveBackTerminal();

// SIGWINCH came since the last call.
bool TakeResizeRequest();
// The run was stopped and resumed (the terminal was given back meanwhile):
// everything must be drawn again.
bool TakeRedrawRequest();

}  // namespace pc
