// The program's entry: the platform picks and opens a screen, then the run
// (one landscape, or a slideshow's, one after another).
#include <new>

#include "machine/short_of_memory.h"
#include "machine/slideshow.h"
#include "main_sequence.h"
#include "screens.h"

int main(int argc, char **argv) {
  try {
    pc::StartPlatform(argc, argv);
    pc::RunLandscapes(MainSequence);
  } catch (const std::bad_alloc &) {
    pc::EndShortOfMemory();
  }
}
