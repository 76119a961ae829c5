// What a test hears of the services as the machine carries them out, and
// what it puts in their place: a listener the scripted screen attaches
// (platform/scripted/), which keeps its own counts and moments. The program
// attaches none, and each service then tests one pointer; the video writes
// and key checks, which the engine makes by the hundred thousand, tell it
// only when their countdown runs out (pc_model.h), which it makes 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extended_real.h"

namespace pc {

class ServiceProbe {
 public:
  ServiceProbe() = default;
  ServiceProbe(const ServiceProbe &) = delete;
  ServiceProbe &operator=(const ServiceProbe &) = delete;
  virtual ~ServiceProbe() = default;

  // The N-th video write (1-based), right after it, at this offset.
  virtual void VideoWritten(std::uint64_t count, std::uint16_t offset) = 0;
  // The N-th KeyWaiting call (1-based), before it answers.
  virtual void KeyChecked(std::uint64_t count) = 0;
  // Right after a DAC component write, the DAC's write index set, a
  // character through the console, and as a key code is asked for.
  virtual void PaletteWritten() = 0;
  virtual void DacIndexSet() = 0;
  virtual void ConsoleWritten(char character) = 0;
  virtual void KeyRead() = 0;
  // A fresh block of the heap, before the program writes into it.
  virtual void BlockTaken(void *block, std::size_t size) = 0;
  // Draws of the test's own in place of the machine's generator, each
  // lasting until the run ends; asked once, when the probe is attached.
  [[nodiscard]] virtual bool GivesDraws() const = 0;
  virtual const ExtendedReal &GivenDraw() = 0;
};

// Attaches a test's probe to the booted machine (null: none).
void AttachProbe(ServiceProbe *probe);

}  // namespace pc
