#include "short_of_memory.h"

#include <unistd.h>

namespace pc {

namespace {

Screen *givenBack = nullptr;

}  // namespace

void GiveBackWhenShortOfMemory(Screen *screen) { givenBack = screen; }

void EndShortOfMemory() {
  constexpr int HeapOverflow = 203;
  if (givenBack != nullptr) {
    givenBack->Close(HeapOverflow);
  }
  constexpr char Message[] = "landform: out of memory\n";
  // Nothing more can be done should the message not go out.
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Message, sizeof Message - 1);
  _exit(HeapOverflow);
}

}  // namespace pc
