// The program's entry: the platform picks and opens a screen, then the run.
#include <new>

#include "main_sequence.h"
#include "screens.h"

int main(int argc, char **argv) {
  try {
    pc::StartPlatform(argc, argv);
    MainSequence();
  } catch (const std::bad_alloc &) {
    pc::EndShortOfMemory();
  }
}
