// The services of the PC, carried out on the machine model and shown by the
// attached screen.
#include "seam/core_services.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "console.h"
#include "pc_model.h"
#include "service_probe.h"

using pc::Machine;
using pc::TheMachine;
using pc::TheScreen;

namespace {

[[noreturn]] void RuntimeError(int code, std::uint32_t place) {
  if (TheMachine().Changes.Pending()) {
    pc::ShowFrame();
  }
  TheScreen().Close(code);
  // The place is the number of the failing request, not an address.
  char report[64];
  const int length = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n",
                                   code, 0U, static_cast<unsigned>(place & 0xFFFFU));
  TheScreen().WriteStandardOutput(report, static_cast<std::size_t>(length));
  TheScreen().Exit(code);
  std::abort();  // Exit never comes back
}

}  // namespace

void SetVideoMode(std::uint8_t mode) {
  Machine &m = TheMachine();
  // What the old mode still owes the screen goes first: a frame shows one mode.
  if (m.Changes.Pending()) {
    pc::ShowFrame();
  }
  m.Mode = mode;
  if (mode == GraphicsMode) {
    m.Video.fill(0);
  } else {
    m.Text.fill(pc::TextCell{' ', 0x07});
  }
  m.CursorColumn = 0;
  m.CursorRow = 0;
  m.Changes.NoteModeSet();
  m.Changes.NoteWholePicture();
  pc::ShowFrame();
}

void SetDacWriteIndex(std::uint8_t index) {
  Machine &m = TheMachine();
  m.DacIndex = index;
  m.DacComponent = 0;
  if (m.Probe != nullptr) {
    m.Probe->DacIndexSet();
  }
}

void WriteDacComponent(std::uint8_t value) {
  Machine &m = TheMachine();
  pc::Rgb6 &entry = m.Dac[static_cast<std::size_t>(m.DacIndex)];
  const auto intensity = static_cast<std::uint8_t>(value & 0x3FU);
  switch (m.DacComponent) {
    case 0:
      entry.Red = intensity;
      break;
    case 1:
      entry.Green = intensity;
      break;
    default:
      entry.Blue = intensity;
      break;
  }
  if (++m.DacComponent == 3) {
    m.DacComponent = 0;
    m.DacIndex = (m.DacIndex + 1) & 0xFF;
  }
  m.Changes.NotePalette();
  if (m.Probe != nullptr) {
    m.Probe->PaletteWritten();
  }
}

void WriteVideoByte(std::uint16_t offset, std::uint8_t value) {
  Machine &m = TheMachine();
  m.Video[offset] = value;
  m.Changes.NotePixel(offset);
  // The count runs out at the writes the pace or a test's probe want to hear of.
  if (m.VideoWrites.Count()) [[unlikely]] {
    pc::VideoWritesCounted(offset);
  }
}

void WriteVideoBytes(std::uint16_t offset, std::uint16_t stride, const std::uint8_t *values,
                     int count) {
  Machine &m = TheMachine();
  if (count <= 0) {
    return;
  }
  // When none of them is a write the pace or a probe wants to hear of, they
  // are stores and marks alone.
  if (static_cast<std::uint32_t>(count) < m.VideoWrites.Left()) {
    for (int i = 0; i < count; ++i) {
      m.Video[offset] = values[i];
      m.Changes.NotePixel(offset);
      offset = static_cast<std::uint16_t>(offset + stride);
    }
    m.VideoWrites.Skip(static_cast<std::uint32_t>(count));
    return;
  }
  for (int i = 0; i < count; ++i) {
    WriteVideoByte(offset, values[i]);
    offset = static_cast<std::uint16_t>(offset + stride);
  }
}

void SetConsoleThroughBios(bool throughBios) { TheMachine().ThroughBios = throughBios; }

void SetTextAttribute(std::uint8_t attribute) { TheMachine().Attribute = attribute; }

void SetTextCursor(std::int16_t column, std::int16_t row) {
  Machine &m = TheMachine();
  if (column < 1 || column > m.WindowColumns || row < 1 || row > m.WindowRows) {
    return;
  }
  m.CursorColumn = column - 1;
  m.CursorRow = row - 1;
}

// The whole text is on the screen when the operation returns; then the
// Ctrl-Break check runs.
void WriteConsoleText(std::string_view text) {
  for (const char character : text) {
    pc::ConsoleOut(character);
  }
  pc::ShowFrame();
  pc::CtrlBreakCheck();
}

void WriteConsoleLine(std::string_view text) {
  for (const char character : text) {
    pc::ConsoleOut(character);
  }
  pc::ConsoleOut('\r');
  pc::ConsoleOut('\n');
  pc::ShowFrame();
  pc::CtrlBreakCheck();
}

bool KeyWaiting() {
  Machine &m = TheMachine();
  // The count runs out at the checks the pace or a test's probe want to hear of.
  if (m.KeyChecks.Count()) [[unlikely]] {
    pc::KeyChecksCounted();
  }
  pc::AbsorbCtrlBreakSignal();
  return m.SecondCodeOwed || !m.Keys.Empty();
}

std::uint8_t ReadKeyCode() {
  Machine &m = TheMachine();
  if (m.Probe != nullptr) {
    m.Probe->KeyRead();
  }
  std::uint8_t code = 0;
  if (m.SecondCodeOwed) {
    m.SecondCodeOwed = false;
    code = m.SecondCode;
  } else {
    pc::AbsorbCtrlBreakSignal();
    pc::BeginFinalWait();
    while (m.Keys.Empty()) {
      pc::ShowFrame();  // all that is drawn is shown before the run waits
      pc::WaitForFinalKey();
      pc::AbsorbCtrlBreakSignal();
    }
    const pc::KeyStroke key = m.Keys.Pop();
    if (key.Character == 0 && key.Scan == 0) {
      code = 3;  // what the BIOS stores for Ctrl-Break
    } else if (key.Character == 0) {
      m.SecondCodeOwed = true;
      m.SecondCode = key.Scan;
    } else {
      code = key.Character;
    }
  }
  pc::CtrlBreakCheck();
  return code;
}

ClockReading TimeOfDay() {
  Machine &m = TheMachine();
  if (m.StartClock) {
    return *m.StartClock;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return ClockReading{static_cast<std::uint8_t>(local.tm_hour),
                      static_cast<std::uint8_t>(local.tm_min),
                      static_cast<std::uint8_t>(std::min(local.tm_sec, 59)),
                      static_cast<std::uint8_t>(now.tv_nsec / 10000000L)};
}

void *AllocateBlock(std::uint16_t size) {
  Machine &m = TheMachine();
  ++m.Allocations;
  void *block = m.Memory.Take(size);
  if (block == nullptr) {
    RuntimeError(203, static_cast<std::uint32_t>(m.Allocations));
  }
  if (m.Probe != nullptr) {
    m.Probe->BlockTaken(block, size);
  }
  return block;
}

void EndProgram(std::uint8_t code) {
  if (TheMachine().Changes.Pending()) {
    pc::ShowFrame();
  }
  TheScreen().Close(code);
  TheScreen().Exit(code);
  std::abort();  // Exit never comes back
}

UnitDraw RandomUnitDraw() {
  Machine &m = TheMachine();
  if (m.DrawsGiven) [[unlikely]] {
    return UnitDraw::OfValue(m.Probe->GivenDraw());
  }
  // A 32-bit output over 2^32 - 1, so that both 0 and 1 can occur.
  return UnitDraw::OfWord(m.Random.Next());
}

ExtendedReal RandomUnit() { return RandomUnitDraw().Exact(); }

void SeedFromClock() {
  const ClockReading time = TimeOfDay();
  const std::uint64_t hundredths =
      ((static_cast<std::uint64_t>(time.Hours) * 60U + time.Minutes) * 60U + time.Seconds) * 100U +
      time.Hundredths;
  TheMachine().Random.Seed(hundredths, 0x4C616E64U);
  TheMachine().Landscape = time;
}
