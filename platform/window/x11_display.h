// What the window needs from the X display beyond SDL: ending the run cleanly
// when the server goes away, and a wait for input that a signal also ends.
#pragma once

#include <SDL.h>

#include <string>

namespace pc {

// A window whose X server goes away (killed, or the session ended) must not
// leave the run hanging or dying half-way inside Xlib: it ends at once with a
// message and exit code 1. A window that another client destroyed is noted
// (WindowDestroyed), never Xlib's own report and end; any other refused
// request ends the run with a message and exit code 1. Call before SDL opens
// the X11 display; it does nothing when no X11 display is used.
void EndRunWhenDisplayIsLost();

// True once the window is known to be gone from the display: a request on
// it was refused.
bool WindowDestroyed();
// The window whose refused requests mean it was destroyed: window (nullptr
// before it is destroyed by the program itself).
void NoteOwnWindow(SDL_Window *window);

// Why the window cannot draw on the display SDL has opened (a palette of 256
// colours, an 8-bit display, or a pixel format SDL does not know); empty
// when it can.
std::string DisplayColoursUnusable();

// False when the window's X display cannot give it a GPU: a remote display,
// or a server with no direct rendering (Xvfb, Xvnc). True otherwise, and
// when the window is not on X11.
bool DisplayMayHaveGpu(SDL_Window *window);

// Blocks until the X connection of window has input or wakeFd becomes
// readable, without waking in between, or for timeoutMs at most (-1: no
// limit). False, at once, when the window is not on X11 (the caller then
// waits its own way).
bool WaitForDisplayOrWake(SDL_Window *window, int wakeFd, int timeoutMs = -1);

}  // namespace pc
