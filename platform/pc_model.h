// The PC the program runs on, as plain state: video memory, text memory, the
// palette (DAC), the BIOS cursor and text window, the keyboard buffer, the
// Ctrl-Break flag, the heap and the random source. It knows no screen backend:
// a Screen shows this state and feeds it keys.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc_services.h"

namespace pc {

inline constexpr int VideoWidth = 320;
inline constexpr int VideoHeight = 200;
inline constexpr int VideoBytes = VideoWidth * VideoHeight;  // the part mode 13h shows
inline constexpr int VideoMemorySize = 65536;                // the whole A000h segment
inline constexpr int TextColumns = 80;
inline constexpr int TextRows = 25;
inline constexpr int CellSize = 8;                             // mode 13h character cell, pixels
inline constexpr int GraphicsColumns = VideoWidth / CellSize;  // 40
inline constexpr int KeyBufferSize = 15;
inline constexpr std::size_t ConventionalMemory = 655360;

struct KeyStroke {
  std::uint8_t Character;
  std::uint8_t Scan;
};

struct TextCell {
  char Character;
  std::uint8_t Attribute;
};

struct Rgb6 {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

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

// How many times each service was asked for, for tests and benchmarks.
struct Counters {
  std::uint64_t ModeSets = 0;
  std::uint64_t DacIndexWrites = 0;
  std::uint64_t DacComponentWrites = 0;
  std::uint64_t VideoWrites = 0;
  std::uint64_t CursorSets = 0;
  std::uint64_t ConsoleCharacters = 0;
  std::uint64_t KeyWaitingCalls = 0;
  std::uint64_t ReadKeyCalls = 0;
  std::uint64_t RandomDraws = 0;
  std::uint64_t Allocations = 0;
};

// PCG32 (O'Neill, XSH-RR output on a 64-bit LCG): small, fast, well tested.
class Pcg32 {
 public:
  void Seed(std::uint64_t state, std::uint64_t sequence);
  std::uint32_t Next();

 private:
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  std::uint64_t increment_ = 0xda3e39cb94b5c7fULL;
};

// A bump allocator over a block of conventional memory. Nothing is freed
// before the run ends. Like the memory a PC gives a program, it is whatever
// can be had up to the size asked for: a process short of memory gets a
// smaller heap, and the shortage shows when a block does not fit.
class Heap {
 public:
  explicit Heap(std::size_t size = ConventionalMemory);
  // Null when the request does not fit.
  void *Take(std::size_t size);
  [[nodiscard]] std::size_t Used() const { return used_; }
  [[nodiscard]] std::size_t Size() const { return memory_.size(); }

 private:
  std::vector<std::byte> memory_;
  std::size_t used_ = 0;
};

struct Machine {
  explicit Machine(std::size_t memory = ConventionalMemory) : Memory(memory) {
    Text.fill(TextCell{' ', 0x07});
  }

  // Video.
  std::uint8_t Mode = TextMode;
  std::array<std::uint8_t, VideoMemorySize> Video{};
  std::array<TextCell, static_cast<std::size_t>(TextColumns) * TextRows> Text{};
  std::array<Rgb6, 256> Dac{};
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

  // Clock: a test may fix the time of day.
  bool ClockFixed = false;
  ClockReading FixedClock{};

  // Heap, random source.
  Heap Memory;
  // Tests fill every fresh block with signalling NaNs, so that reading a
  // height before it is made traps; the program leaves blocks as they are.
  bool PoisonFreshBlocks = false;
  Pcg32 Random;
  // A test may replace the random source with its own.
  long double (*ScriptedRandom)(void *context) = nullptr;
  void *ScriptedRandomContext = nullptr;

  Counters Count;
};

// Shows the machine and feeds it keys. Each backend (window, terminal,
// scripted) implements these; the services call them.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen &) = delete;
  Screen &operator=(const Screen &) = delete;
  virtual ~Screen() = default;

  // The mode changed; its memory has been cleared.
  virtual void ModeSet() {}
  // One byte of video memory was written, at this offset (after the write).
  virtual void PixelWritten(std::uint16_t offset) { static_cast<void>(offset); }
  // One DAC component was written (after the write).
  virtual void PaletteWritten() {}
  // A character went through the console path, after the machine drew it.
  // Controls (CR, LF, BS, BEL) come here too.
  virtual void ConsoleCharacter(char character) { static_cast<void>(character); }
  // A chance to show the picture and take in keys; KeyWaiting calls it.
  virtual void Poll() {}
  // Block until a keystroke is in the buffer or Ctrl-Break is signalled.
  virtual void WaitForKey() = 0;
  // The run ends with this code: give back what the screen took (window,
  // terminal modes). The picture is left as it is on the machine.
  virtual void Close(int code) { static_cast<void>(code); }
  // The runtime's own report, written after Close.
  virtual void WriteStandardOutput(const char *text, std::size_t length) = 0;
  // Leave the run with this exit code.
  [[noreturn]] virtual void Exit(int code) = 0;
};

// The one machine and the screen that shows it.
Machine &TheMachine();
Screen &TheScreen();
// Start a fresh machine (text mode, empty buffer, given memory) shown by screen.
void Boot(Screen &screen, std::size_t memory = ConventionalMemory);

// Feed a keystroke as the keyboard interrupt would; false when the buffer is full.
bool PressKey(KeyStroke key);
// Ctrl-Break as the keyboard interrupt sees it: the hook's flag and a zero key code.
void PressCtrlBreak();
// Async-signal-safe: note Ctrl-Break from a signal handler or another thread;
// the next service call takes it in as PressCtrlBreak.
void SignalCtrlBreak();
[[nodiscard]] bool CtrlBreakSignalled();
// Take a pending signalled Ctrl-Break into the machine.
void AbsorbCtrlBreakSignal();

// Colour of a DAC entry as 8-bit sRGB components: round(v x 255 / 63).
std::uint8_t Expand6To8(std::uint8_t value);

}  // namespace pc
