#include "pc_model.h"

#include "service_probe.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "time_scale.h"

namespace pc {

bool KeyBuffer::Push(KeyStroke key) {
  if (count_ == KeyBufferSize) {
    return false;
  }
  keys_[static_cast<std::size_t>((head_ + count_) % KeyBufferSize)] = key;
  ++count_;
  return true;
}

KeyStroke KeyBuffer::Pop() {
  const KeyStroke key = Front();
  head_ = (head_ + 1) % KeyBufferSize;
  --count_;
  return key;
}

namespace {

constexpr std::uint64_t PcgMultiplier = 6364136223846793005ULL;

}  // namespace

void Pcg32::Seed(std::uint64_t state, std::uint64_t sequence) {
  before_ = Outputs();
  state_ = 0;
  increment_ = (sequence << 1U) | 1U;
  Next();
  state_ += state;
  Next();
  origin_ = state_;
}

// The number of steps n from origin to state, found one bit at a time: with
// the step s -> a s + c (mod 2^64), c odd and a = 1 (mod 4), the low k bits
// of the state after n steps depend only on the low k bits of n. So bit k of
// n is set exactly when bit k of the state, reached by the bits of n below k,
// still differs, and taking it is 2^k steps at once: s -> A s + C, with A and
// C those of 2^k steps, (A, C) squared into A^2 and (A + 1) C for the next bit.
std::uint64_t Pcg32::Outputs() const {
  std::uint64_t at = origin_;
  std::uint64_t multiplier = PcgMultiplier;
  std::uint64_t increment = increment_;
  std::uint64_t steps = 0;
  for (std::uint64_t bit = 1; at != state_ && bit != 0; bit <<= 1U) {
    if (((at ^ state_) & bit) != 0) {
      at = at * multiplier + increment;
      steps |= bit;
    }
    increment *= multiplier + 1;
    multiplier *= multiplier;
  }
  return before_ + steps;
}

std::uint32_t Pcg32::Next() {
  const std::uint64_t old = state_;
  state_ = old * PcgMultiplier + increment_;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rotation = static_cast<std::uint32_t>(old >> 59U);
  return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
}

namespace {

// Zeroed memory of this size from the system, or null. A web page's memory
// has no mappings: there it comes from the allocator.
std::byte *Map(std::size_t size) {
#ifdef __EMSCRIPTEN__
  return static_cast<std::byte *>(std::calloc(size, 1));
#else
  void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<std::byte *>(block);
#endif
}

void Unmap(std::byte *block, std::size_t size) {
#ifdef __EMSCRIPTEN__
  static_cast<void>(size);
  std::free(block);
#else
  munmap(block, size);
#endif
}

}  // namespace

Heap::Heap(std::size_t size) {
  if (size == 0) {
    return;
  }
  memory_ = Map(size);
  if (memory_ != nullptr) {
    size_ = size;
    return;
  }
  // Short of memory: the largest block that can be had, to a page, found by
  // halving the gap between what failed and what worked.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t worked = 0;
  std::size_t failed = size;
  while (failed - worked > page) {
    const std::size_t trying = worked + (failed - worked) / 2 / page * page;
    if (std::byte *block = Map(trying); block != nullptr) {
      Unmap(memory_, worked);
      memory_ = block;
      worked = trying;
    } else {
      failed = trying;
    }
  }
  size_ = memory_ != nullptr ? worked : 0;
}

Heap::~Heap() {
  if (memory_ != nullptr) {
    Unmap(memory_, size_);
  }
}

void *Heap::Take(std::size_t size) {
  // Blocks are 8-byte aligned, as a real-mode heap's were.
  const std::size_t rounded = (size + 7U) & ~static_cast<std::size_t>(7U);
  if (rounded > size_ - used_) {
    return nullptr;
  }
  void *block = memory_ + used_;
  used_ += rounded;
  return block;
}

namespace {

std::unique_ptr<Machine> machine;
Screen *attachedScreen = nullptr;
FinalWait *finalWait = nullptr;
volatile std::sig_atomic_t breakSignalled = 0;

// The next stretch of key checks: up to the next the pace wants, or only the
// next while a probe listens.
void StartKeyChecks(Machine &m) {
  m.KeyChecks.Start(m.Probe != nullptr ? 1 : m.Pace.KeyChecksLeft());
}

}  // namespace

Machine &TheMachine() { return *machine; }
Screen &TheScreen() { return *attachedScreen; }

void Boot(Screen &screen, std::optional<ClockReading> start, std::size_t memory) {
  machine = std::make_unique<Machine>(memory);
  machine->StartClock = start;
  machine->Pace = Pacer(screen.Pace());
  machine->VideoWrites.Start(machine->Pace.PixelsLeft());
  machine->KeyChecks.Start(machine->Pace.KeyChecksLeft());
  attachedScreen = &screen;
  breakSignalled = 0;
}

void Reboot(std::optional<ClockReading> start) {
  std::destroy_at(machine.get());
  std::construct_at(machine.get());
  machine->StartClock = start;
  machine->Pace = Pacer(attachedScreen->Pace());
}

void SetFinalWait(FinalWait *wait) { finalWait = wait; }

void BeginFinalWait() {
  Machine &m = *machine;
  if (m.FinalWaitBegun || m.BreakNoted || finalWait == nullptr) {
    return;
  }
  m.FinalWaitBegun = true;
  finalWait->Begun(std::span<const std::uint8_t>(m.Video).first(VideoBytes), m.Dac, m.Landscape);
  if (const auto pause = finalWait->Pause()) {
    m.PauseEnds = Pacer::Clock::now() + ScaledTime(*pause);
  }
}

void WaitForFinalKey() {
  const Machine &m = *machine;
  if (!m.FinalWaitBegun || !finalWait->Pause()) {
    attachedScreen->WaitForInput();
    return;
  }
  // A key, or Ctrl-Break, that came as the pause ended is taken.
  if (attachedScreen->WaitForInputUntil(m.PauseEnds) && m.Keys.Empty() && !m.SecondCodeOwed &&
      breakSignalled == 0) {
    finalWait->PauseOver();
  }
}

void ShowFrame(bool inputTaken) {
  Machine &m = *machine;
  Frame frame = m.Changes.Make(m.Mode);
  frame.Landscape = m.Landscape;
  frame.Video = std::span<const std::uint8_t>(m.Video).first(VideoBytes);
  frame.Dac = m.Dac;
  frame.Text = m.Text;
  frame.Attribute = m.Attribute;
  frame.CursorColumn = m.CursorColumn;
  frame.CursorRow = m.CursorRow;
  attachedScreen->Present(frame);
  m.Changes.Clear();
  // The pace may want the next key check: its count so far goes in first.
  m.Pace.CountKeyChecks(m.KeyChecks.End());
  m.Pace.FrameShown(inputTaken);
  StartKeyChecks(m);
}

namespace {

// Counts the writes of the stretch that ended into the pace, and starts the
// next: up to the next the pace wants, or only the next while a probe listens.
void CountVideoWrites(Machine &m, std::uint32_t counted) {
  if (m.Pace.CountPixels(counted) && m.Pace.PixelsCounted()) {
    ShowFrame();
  }
  m.VideoWrites.Start(m.Probe != nullptr ? 1 : m.Pace.PixelsLeft());
}

}  // namespace

void AttachProbe(ServiceProbe *probe) {
  Machine &m = *machine;
  m.Probe = probe;
  m.DrawsGiven = probe != nullptr && probe->GivesDraws();
  CountVideoWrites(m, m.VideoWrites.End());
  m.Pace.CountKeyChecks(m.KeyChecks.End());
  StartKeyChecks(m);
}

void VideoWritesCounted(std::uint16_t offset) {
  Machine &m = *machine;
  const std::uint32_t counted = m.VideoWrites.End();
  if (m.Probe != nullptr) {
    m.Probe->VideoWritten(m.VideoWrites.Total(), offset);
  }
  CountVideoWrites(m, counted);
}

void KeyChecksCounted() {
  Machine &m = *machine;
  const std::uint32_t counted = m.KeyChecks.End();
  if (m.Probe != nullptr) {
    m.Probe->KeyChecked(m.KeyChecks.Total());
  }
  if (m.Pace.CountKeyChecks(counted)) {
    switch (m.Pace.KeyChecksCounted()) {
      case Pacer::Look::Nothing:
        break;
      case Pacer::Look::Input:
        attachedScreen->TakeInput();
        break;
      case Pacer::Look::Frame:
        attachedScreen->TakeInput();
        ShowFrame(true);
        break;
    }
  }
  StartKeyChecks(m);
}

bool PressKey(KeyStroke key) { return machine->Keys.Push(key); }

void PressCtrlBreak() {
  machine->BreakNoted = true;
  machine->Keys.Push(KeyStroke{0, 0});
}

namespace {

class MachineKeySink final : public KeySink {
 public:
  bool Press(KeyStroke key) override { return PressKey(key); }
  void PressCtrlBreak() override { pc::PressCtrlBreak(); }
  [[nodiscard]] bool HasKey() const override {
    return machine->SecondCodeOwed || !machine->Keys.Empty();
  }
  [[nodiscard]] bool BreakNoted() const override { return machine->BreakNoted; }
};

}  // namespace

KeySink &MachineKeys() {
  static MachineKeySink keys;
  return keys;
}

void SignalCtrlBreak() { breakSignalled = 1; }

bool CtrlBreakSignalled() { return breakSignalled != 0; }

void AbsorbCtrlBreakSignal() {
  if (breakSignalled != 0) {
    breakSignalled = 0;
    PressCtrlBreak();
  }
}

}  // namespace pc
