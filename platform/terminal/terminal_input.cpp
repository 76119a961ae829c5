#include "terminal_input.h"

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "key_decoder.h"
#include "machine/break_signal.h"
#include "output_deadline.h"
#include "system/posix_support.h"
#include "terminal_answers.h"

namespace pc::terminal_input {

namespace {

// The start of the item open, read into the answer sink when it is an answer.
constexpr std::size_t HeadBytes = 256;
// At most one key a byte, and the one kept as a keystroke alone.
constexpr std::size_t MostKeys = MostKeptBytes + 1;
// The end reads at most this much of what is waiting.
constexpr std::size_t MostDrained = std::size_t{1} << 16;
// Asked after a flush: the answer, ESC [ row ; column R, is the sign.
constexpr char PositionRequest[] = "\x1b[6n";
constexpr unsigned char Escape = 0x1B;

struct KeptKey {
  KeyStroke Key;
  std::uint16_t Length;  // its bytes, when kept whole
  bool Whole;
};

struct Reader {
  int Fd = -1;
  bool Gone = false;
  KeyDecoder Decoder;
  std::int64_t LastByteAt = 0;
  // The item open: its start, its length, and its bytes stored after the
  // keys kept (OpenStored of them, as many as fit).
  unsigned char Head[HeadBytes]{};
  std::size_t HeadLength = 0;
  std::size_t OpenLength = 0;
  std::size_t OpenStored = 0;
  bool LastInHead = false;
  bool LastStored = false;
  // The keys kept, in order, and their bytes.
  KeptKey Keys[MostKeys]{};
  std::size_t KeyCount = 0;
  unsigned char Bytes[MostKeptBytes]{};
  std::size_t KeptLength = 0;
  bool Full = false;  // a key did not fit: none after it is kept
  int StatusDecoded = 0;
  unsigned PositionsSeen = 0;
  TerminalAnswers *Sink = nullptr;
};

Reader reader;
// Set by signal handlers, read by the end's wait.
volatile sig_atomic_t statusOwed = 0;
volatile sig_atomic_t inputFlushed = 0;

// Holds back every signal that can come from outside while it lives (not
// those a fault raises at once). Async-signal-safe.
class Held {
 public:
  Held() {
    sigset_t set;
    sigfillset(&set);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
      sigdelset(&set, fault);
    }
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~Held() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;

 private:
  sigset_t saved_;
};

// The run is ending, or a signal that ends or suspends it is on its way: a
// key now is the shell's. Signals held.
bool RunEnding() {
  if (Ending() || CtrlBreakSignalled()) {
    return true;
  }
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) {
    return false;
  }
  constexpr std::array<int, 5> EndingSignals{SIGINT, SIGQUIT, SIGTSTP, SIGTERM, SIGHUP};
  return std::any_of(EndingSignals.begin(), EndingSignals.end(),
                     [&pending](int number) { return sigismember(&pending, number) == 1; });
}

void BeginItem() {
  reader.HeadLength = 0;
  reader.OpenLength = 0;
  reader.OpenStored = 0;
}

// One more byte of the item open.
void Store(unsigned char byte) {
  ++reader.OpenLength;
  reader.LastInHead = reader.HeadLength < HeadBytes;
  if (reader.LastInHead) {
    reader.Head[reader.HeadLength++] = byte;
  }
  reader.LastStored = !reader.Full && reader.OpenStored + 1 == reader.OpenLength &&
                      reader.KeptLength + reader.OpenStored < MostKeptBytes;
  if (reader.LastStored) {
    reader.Bytes[reader.KeptLength + reader.OpenStored++] = byte;
  }
}

// The last byte stored was not the item's after all.
void Unstore() {
  --reader.OpenLength;
  if (reader.LastInHead) {
    --reader.HeadLength;
  }
  if (reader.LastStored) {
    --reader.OpenStored;
  }
}

void Keep(KeyStroke key) {
  if (reader.Full || reader.KeyCount == MostKeys) {
    return;
  }
  const bool whole = reader.OpenStored == reader.OpenLength;
  reader.Keys[reader.KeyCount++] =
      KeptKey{key, static_cast<std::uint16_t>(whole ? reader.OpenStored : 0), whole};
  if (whole) {
    reader.KeptLength += reader.OpenStored;
  } else {
    reader.Full = true;
  }
  reader.OpenStored = 0;
}

// The first kept keys, count of them and bytes of their bytes, are gone.
void RemoveKept(std::size_t count, std::size_t bytes) {
  std::memmove(reader.Bytes, reader.Bytes + bytes, reader.KeptLength - bytes + reader.OpenStored);
  reader.KeptLength -= bytes;
  std::memmove(reader.Keys, reader.Keys + count, (reader.KeyCount - count) * sizeof(KeptKey));
  reader.KeyCount -= count;
}

// An answer's start in its 7-bit form (ESC and a byte for a C1 introducer,
// ESC \ for an 8-bit ST), for the answer sink.
std::string_view SevenBitHead(unsigned char *out, std::size_t size) {
  const unsigned char *head = reader.Head;
  std::size_t length = reader.HeadLength;
  std::size_t written = 0;
  const auto isC1 = [](unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; };
  std::size_t from = 0;
  if (length >= 2 && head[0] == 0xC2 && isC1(head[1])) {
    from = 2;
  } else if (length >= 1 && isC1(head[0])) {
    from = 1;
  }
  if (from > 0) {
    out[written++] = Escape;
    out[written++] = static_cast<unsigned char>(head[from - 1] - 0x40);
  }
  // An 8-bit ST at the end, as a byte or in UTF-8.
  std::size_t end = length;
  bool st = false;
  if (from > 0 && end > from && head[end - 1] == 0x9C) {
    st = true;
    end -= end - 1 > from && head[end - 2] == 0xC2 ? 2 : 1;
  }
  for (std::size_t i = from; i < end && written + 2 < size; ++i) {
    out[written++] = head[i];
  }
  if (st) {
    out[written++] = Escape;
    out[written++] = '\\';
  }
  return {reinterpret_cast<const char *>(out), written};
}

// What a completed item does: an answer is counted (and read into the sink),
// a key handed out or kept. Signals held.
Step Complete(const DecodedItem &item, KeyStroke *hand) {
  Step step = Step::More;
  if (item.What == DecodedItem::Kind::Answer) {
    if (item.Which == DecodedItem::Answer::Status) {
      ++reader.StatusDecoded;
      if (statusOwed > 0) {
        statusOwed = statusOwed - 1;
      }
    } else if (item.Which == DecodedItem::Answer::Position) {
      reader.Decoder.PositionsOwed = std::max(0, reader.Decoder.PositionsOwed - 1);
      ++reader.PositionsSeen;
    }
    if (reader.Sink != nullptr) {
      unsigned char text[HeadBytes + 4];
      ReadAnswer(SevenBitHead(text, sizeof text), *reader.Sink);
    }
    step = Step::Answer;
  } else if (item.What == DecodedItem::Kind::Key) {
    if (hand != nullptr && !RunEnding()) {
      *hand = item.Key;
      step = Step::Key;
    } else {
      Keep(item.Key);
      step = hand != nullptr ? Step::More : Step::Key;
    }
  }
  if (item.What != DecodedItem::Kind::None) {
    BeginItem();
  }
  return step;
}

// One byte read. Signals held.
Step Fed(unsigned char byte, KeyStroke *hand) {
  Store(byte);
  const DecodedItem item = reader.Decoder.Feed(byte);
  if (!item.Before) {
    return Complete(item, hand);
  }
  // The item ended before the byte, which starts the next.
  Unstore();
  const Step first = Complete(item, hand);
  Store(byte);
  const Step next = Complete(reader.Decoder.Feed(byte), first == Step::Key ? nullptr : hand);
  return first == Step::Key || first == Step::Answer ? first : next;
}

// Bytes wait to be read. Not FIONREAD, which counts only what the tty has
// taken in: what was written to it beyond that waits for a kernel worker to
// be handed on (on a busy machine, for a while), and keys given back before
// it would come out mixed with it and overflow the queue. poll has the tty
// take in what it holds first. Async-signal-safe.
bool InputWaiting(int fd) {
  pollfd input{fd, POLLIN, 0};
  return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

int PauseOf(std::size_t length) {
  return length > LongItem ? LongItemPauseMilliseconds : ItemPauseMilliseconds;
}

}  // namespace

void Attach(int fd) {
  Held held;
  reader.Fd = fd;
  reader.Gone = false;
  reader.Decoder = KeyDecoder{};
  reader.LastByteAt = 0;
  BeginItem();
  reader.KeyCount = 0;
  reader.KeptLength = 0;
  reader.Full = false;
  reader.StatusDecoded = 0;
  reader.PositionsSeen = 0;
  reader.Sink = nullptr;
  statusOwed = 0;
  inputFlushed = 0;
}

int Fd() { return reader.Fd; }

bool Gone() { return reader.Gone; }

Step ReadStep(int milliseconds, bool hand, KeyStroke &key) {
  if (reader.Fd < 0) {
    return Step::Nothing;
  }
  if (reader.Gone) {
    return Step::Gone;
  }
  int wait = std::max(0, milliseconds);
  const bool open = reader.Decoder.Open();
  if (open) {
    const std::int64_t left =
        reader.LastByteAt + PauseOf(reader.Decoder.OpenLength()) - MonotonicMilliseconds();
    wait = static_cast<int>(std::clamp<std::int64_t>(left, 0, wait));
  }
  pollfd input{reader.Fd, POLLIN, 0};
  const int ready = poll(&input, 1, wait);
  if (ready <= 0 && !open) {
    return Step::Nothing;  // nothing typed: the common case, without holding signals
  }
  Held held;
  KeyStroke *const handed = hand ? &key : nullptr;
  if (ready > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    unsigned char byte = 0;
    const ssize_t count = read(reader.Fd, &byte, 1);
    if (count == 1) {
      reader.LastByteAt = MonotonicMilliseconds();
      return Fed(byte, handed);
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
      return Step::Nothing;
    }
    reader.Gone = true;  // no keyboard any more: the terminal has hung up
    if (reader.Decoder.Open()) {
      Complete(reader.Decoder.Flush(), nullptr);
    }
    return Step::Gone;
  }
  // Nothing came: an item whose pause has run out is decided on as it stands.
  if (reader.Decoder.Open() &&
      MonotonicMilliseconds() - reader.LastByteAt >= PauseOf(reader.Decoder.OpenLength())) {
    return Complete(reader.Decoder.Flush(), handed);
  }
  return Step::Nothing;
}

bool ItemOpen() { return reader.Decoder.Open(); }

bool HasKept() { return reader.KeyCount > 0; }

std::optional<KeyStroke> TakeKept() {
  Held held;
  if (reader.KeyCount == 0 || RunEnding()) {
    return std::nullopt;  // none, or the shell's now
  }
  const KeptKey first = reader.Keys[0];
  RemoveKept(1, first.Length);
  return first.Key;
}

std::string TakeKeptText() {
  Held held;
  std::string text(reinterpret_cast<const char *>(reader.Bytes), reader.KeptLength);
  RemoveKept(reader.KeyCount, reader.KeptLength);
  return text;
}

void SetAnswerSink(TerminalAnswers *answers) {
  Held held;
  reader.Sink = answers;
}

int TakeStatusAnswers() {
  Held held;
  const int answers = reader.StatusDecoded;
  reader.StatusDecoded = 0;
  return answers;
}

void NoteStatusOwed(int count) {
  Held held;
  statusOwed = std::max(0, count - reader.StatusDecoded);
}

int StatusOwed() { return statusOwed; }

void NoteInputFlushed() {
  inputFlushed = 1;
  // The rest of an item begun was in the input thrown away (a terminal
  // writes an answer whole, so a key that makes the signal comes after
  // it): its first bytes are no key, and would make one of what is typed
  // next (ESC and e, Alt-e). Run in the signal's handler, between bytes.
  if (reader.Decoder.Open()) {
    reader.Decoder.Drop();
    BeginItem();
  }
}

void AwaitOwedAnswers(int output, int milliseconds) {
  if (reader.Fd < 0) {
    return;
  }
  const std::int64_t deadline = MonotonicMilliseconds() + milliseconds;
  const unsigned positionsBefore = reader.PositionsSeen;
  // After a flush the answers owed may never come: one more question, whose
  // answer comes after all that is still to come.
  bool asked = false;
  if (statusOwed > 0 && inputFlushed != 0 &&
      WriteWithinDeadline(output, PositionRequest, sizeof PositionRequest - 1)) {
    Held held;
    ++reader.Decoder.PositionsOwed;
    asked = true;
  }
  inputFlushed = 0;
  KeyStroke unused{};
  for (;;) {
    const bool waiting = asked ? reader.PositionsSeen == positionsBefore : statusOwed > 0;
    const std::int64_t left = deadline - MonotonicMilliseconds();
    const int wait = OutputWaitLeft(static_cast<int>(std::max<std::int64_t>(0, left)));
    if (!waiting || wait <= 0 || ReadStep(wait, false, unused) == Step::Gone) {
      break;
    }
  }
  if (asked && reader.PositionsSeen != positionsBefore) {
    statusOwed = 0;  // all that was owed has come, or was thrown away
  }
  // Everything waiting, keys kept and answers dropped; an item left open is
  // decided on as it stands.
  for (std::size_t i = 0; i < MostDrained; ++i) {
    if (!InputWaiting(reader.Fd) || ReadStep(0, false, unused) == Step::Gone) {
      break;
    }
  }
  Held held;
  if (reader.Decoder.Open()) {
    Complete(reader.Decoder.Flush(), nullptr);
  }
}

void GiveBackKept() {
  Held held;
  if (reader.KeyCount == 0 || reader.Fd < 0) {
    return;
  }
  // Behind something waiting, the keys would come out of order.
  if (InputWaiting(reader.Fd)) {
    return;
  }
  std::size_t keys = 0;
  std::size_t bytes = 0;
  bool refused = false;
  while (keys < reader.KeyCount && !refused) {
    const KeptKey &kept = reader.Keys[keys];
    if (!kept.Whole || bytes + kept.Length > MostKeptBytes) {
      break;
    }
    for (std::size_t i = 0; i < kept.Length; ++i) {
      if (ioctl(reader.Fd, TIOCSTI, &reader.Bytes[bytes + i]) != 0) {
        refused = true;  // the system lets no key back
        break;
      }
    }
    if (refused) {
      break;
    }
    bytes += kept.Length;
    ++keys;
  }
  RemoveKept(keys, bytes);
}

void DropKept() {
  Held held;
  RemoveKept(reader.KeyCount, reader.KeptLength);
}

}  // namespace pc::terminal_input
