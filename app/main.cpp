// The program's entry: the platform picks and opens a screen, then the run
// (one landscape, or a slideshow's, one after another).
#include <new>

#include "launch/screens.h"
#include "machine/short_of_memory.h"
#include "machine/slideshow.h"
#include "main_sequence.h"

int main(int argc, char **argv) {
  try {
    pc::StartPlatform(argc, argv);
    pc::RunLandscapes(MainSequence);
  } catch (const std::bad_alloc &) {
    pc::EndShortOfMemory();
  }
}
