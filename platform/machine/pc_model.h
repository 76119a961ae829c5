// The PC the program runs on, as plain state: video memory, text memory, the
// palette (DAC), the BIOS cursor and text window, the keyboard buffer, the
// Ctrl-Break flag, the heap and the random source. It knows no screen backend:
// it keeps the pace and what changed, and hands a Screen one frame at a time;
// the screen shows it and feeds the machine keys.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "break_signal.h"
#include "frame.h"
#include "frame_changes.h"
#include "key_sink.h"
#include "pacer.h"
#include "pc_keyboard.h"
#include "screen.h"
#include "seam/core_services.h"

namespace pc {

class ServiceProbe;

inline constexpr int VideoMemorySize = 65536;  // the whole A000h segment
inline constexpr int KeyBufferSize = 15;
inline constexpr std::size_t ConventionalMemory = 655360;
static_assert(FrameChanges::Width == VideoWidth && FrameChanges::Height == VideoHeight);

// The BIOS keyboard buffer: 15 keystrokes, first in first out; a full buffer
// drops what comes after.
class KeyBuffer {
 public:
  bool Push(KeyStroke key);
  [[nodiscard]] bool Empty() const { return count_ == 0; }
  [[nodiscard]] int Count() const { return count_; }
  [[nodiscard]] KeyStroke Front() const { return keys_[static_cast<std::size_t>(head_)]; }
  KeyStroke Pop();
  void Clear() { head_ = count_ = 0; }

 private:
  std::array<KeyStroke, KeyBufferSize> keys_{};
  int head_ = 0;
  int count_ = 0;
};

// A count kept as a countdown to the next time it matters, so that counting
// is one decrement and one test; the total is worked out when asked for.
class Countdown {
 public:
  // Counts one: true when the stretch has run out.
  bool Count() { return --left_ == 0; }
  // Counts n at once, n less than Left: the stretch goes on.
  void Skip(std::uint32_t n) { left_ -= n; }
  [[nodiscard]] std::uint32_t Left() const { return left_; }
  [[nodiscard]] std::uint64_t Total() const { return before_ + (stretch_ - left_); }
  // Ends the stretch where it stands, and returns how many it counted.
  std::uint32_t End() {
    const std::uint32_t counted = stretch_ - left_;
    before_ += counted;
    stretch_ = left_ = 0;
    return counted;
  }
  // After End: the next stretch is n counts long (n >= 1).
  void Start(std::uint32_t n) { stretch_ = left_ = n; }

 private:
  std::uint64_t before_ = 0;
  std::uint32_t stretch_ = 0;
  std::uint32_t left_ = 0;
};

// PCG32 (O'Neill, XSH-RR output on a 64-bit LCG): small, fast, well tested.
class Pcg32 {
 public:
  void Seed(std::uint64_t state, std::uint64_t sequence);
  std::uint32_t Next();
  // How many outputs it has given, worked out from its state when asked:
  // counting them one by one cost the engine a tenth of its time.
  [[nodiscard]] std::uint64_t Outputs() const;

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  std::uint64_t increment_ = 0xda3e39cb94b5c7fULL;
  std::uint64_t origin_ = state_;  // the state the last seeding left
  std::uint64_t before_ = 0;       // the outputs given before that seeding
};

// A bump allocator over a block of conventional memory. Nothing is freed
// before the run ends. Like the memory a PC gives a program, it is whatever
// can be had up to the size asked for: a process short of memory gets a
// smaller heap, and the shortage shows when a block does not fit.
class Heap {
 public:
  explicit Heap(std::size_t size = ConventionalMemory);
  Heap(const Heap &) = delete;
  Heap &operator=(const Heap &) = delete;
  ~Heap();
  // Null when the request does not fit.
  void *Take(std::size_t size);
  [[nodiscard]] std::size_t Used() const { return used_; }

 private:
  // Mapped from the system directly, so that what can be had does not depend
  // on what the C library's allocator happens to hold.
  std::byte *memory_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// What a launcher adds to the run's wait for its final key: the finished
// picture saved (--save), and a slideshow's pause after which the next
// landscape grows (--again). It stays set from one boot to the next; the
// program sets none, and tests their own.
class FinalWait {
 public:
  FinalWait() = default;
  FinalWait(const FinalWait &) = delete;
  FinalWait &operator=(const FinalWait &) = delete;
  virtual ~FinalWait() = default;

  // The wait has begun, with or without a key waiting (not after
  // Ctrl-Break): the picture stays as it is now. Once a run.
  virtual void Begun(std::span<const std::uint8_t> video, std::span<const Rgb6, DacEntries> dac,
                     const std::optional<ClockReading> &landscape) = 0;
  // How long the picture stays before the next landscape, on the program's
  // own time (time_scale.h); unset: until a key.
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> Pause() const = 0;
  // The pause went by with no key: the next landscape, which does not
  // come back here.
  [[noreturn]] virtual void PauseOver() = 0;
};

struct Machine {
  explicit Machine(std::size_t memory = ConventionalMemory) : Memory(memory) {
    Text.fill(TextCell{' ', 0x07});
  }

  // Video.
  std::uint8_t Mode = TextMode;
  std::array<std::uint8_t, VideoMemorySize> Video{};
  std::array<TextCell, static_cast<std::size_t>(TextColumns) * TextRows> Text{};
  std::array<Rgb6, DacEntries> Dac{};
  int DacIndex = 0;      // entry being written
  int DacComponent = 0;  // 0 red, 1 green, 2 blue

  // Console layer: the BIOS cursor (0-based) and the text window taken at start-up.
  int CursorColumn = 0;
  int CursorRow = 0;
  int WindowColumns = TextColumns;
  int WindowRows = TextRows;
  bool ThroughBios = false;
  std::uint8_t Attribute = 0x07;

  // Keyboard: the buffer, the second code owed by an extended key.
  KeyBuffer Keys;
  bool SecondCodeOwed = false;
  std::uint8_t SecondCode = 0;
  bool BreakNoted = false;  // the console layer's Ctrl-Break flag

  // Heap, random source.
  Heap Memory;
  Pcg32 Random;

  // Clock: the time of day the run reads in place of the real one, which
  // grows the landscape of that name (unset: the real clock); and the reading
  // that seeded the random source, the landscape's name, once it is taken.
  std::optional<ClockReading> StartClock;
  std::optional<ClockReading> Landscape;

  // What the screen has not been shown yet, and the pace of its frames.
  FrameChanges Changes;
  Pacer Pace;

  // The wait for the final key has begun; in a slideshow, when its pause ends.
  bool FinalWaitBegun = false;
  Pacer::Clock::time_point PauseEnds{};

  // Counted down to the next video write and key check that needs more
  // than a store and a mark (or a test): the next the pace wants to hear of,
  // or, while a probe listens, every one.
  Countdown VideoWrites;
  Countdown KeyChecks;
  // The heap's blocks asked for: a runtime error names the one that failed.
  std::uint64_t Allocations = 0;

  // A test's listener (service_probe.h), and whether it gives the draws.
  ServiceProbe *Probe = nullptr;
  bool DrawsGiven = false;
};

// The one machine and the screen that shows it.
Machine &TheMachine();
Screen &TheScreen();
// Start a fresh machine (text mode, empty buffer, given memory) shown by
// screen at its pace, its clock starting from start (unset: the real clock).
void Boot(Screen &screen, std::optional<ClockReading> start = std::nullopt,
          std::size_t memory = ConventionalMemory);
// The machine started afresh on the same screen, for the next landscape of a
// slideshow: in the same place, so that the views of its memory a screen
// keeps from frame to frame (Frame) still show it; a Ctrl-Break signalled
// meanwhile is kept.
void Reboot(std::optional<ClockReading> start);
// What the wait for the final key does besides waiting (null: nothing).
void SetFinalWait(FinalWait *wait);
// The run's wait for its final key: FinalWait's Begun, once; then each call
// waits for input as the screen does, and in a slideshow ends the pause.
void BeginFinalWait();
void WaitForFinalKey();

// These three run once in hundreds of pixels or key checks, and reach into
// the screen: kept out of line, so that the engine's hot loops stay small
// (and link-time optimisation never pulls a whole screen into them).
// Hand the screen a frame of everything not shown yet, and start the next.
[[gnu::noinline, gnu::cold]] void ShowFrame(bool inputTaken = false);
// The video write count ran out at a write to this offset: tell the probe,
// and show a frame if one is due.
[[gnu::noinline, gnu::cold]] void VideoWritesCounted(std::uint16_t offset);
// The key check count ran out: tell the probe, and take in input or show a
// frame if due.
[[gnu::noinline, gnu::cold]] void KeyChecksCounted();

// Feed a keystroke as the keyboard interrupt would; false when the buffer is full.
bool PressKey(KeyStroke key);
// Ctrl-Break as the keyboard interrupt sees it: the hook's flag and a zero key code.
void PressCtrlBreak();
// The keyboard of whichever machine is booted, for the screens: PressKey,
// PressCtrlBreak and the buffer behind one KeySink.
KeySink &MachineKeys();
// Take a pending signalled Ctrl-Break (SignalCtrlBreak) into the machine.
void AbsorbCtrlBreakSignal();

}  // namespace pc
