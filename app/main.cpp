// The program's entry: the platform picks and opens a screen, then the run.
#include "main_sequence.h"
#include "screens.h"

int main(int argc, char **argv) {
  pc::StartPlatform(argc, argv);
  MainSequence();
}
