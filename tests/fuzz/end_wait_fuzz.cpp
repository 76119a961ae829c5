// libFuzzer target for the end's wait for answers: whatever the terminal
// sends, cut into reads in whatever way, the one reader keeps exactly the
// bytes of the keys in it, in order (as the key decoder tells them, item
// after item, over the whole input at once), up to its bound and never a key
// in part; nothing it keeps is ever the terminal's. Under AddressSanitizer
// and UndefinedBehaviorSanitizer, so that no read or write strays.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "key_decoder.h"
#include "terminal_input.h"

// What the reader asks of the rest of the program: a run that is not ending
// and a terminal that takes every write.
namespace pc {
bool Ending() { return false; }
bool CtrlBreakSignalled() { return false; }
int OutputWaitLeft(int limit) { return limit; }
bool WriteWithinDeadline(int /*fd*/, const char * /*text*/, std::size_t /*length*/) { return true; }
}  // namespace pc

namespace {

// The keys' bytes as the decoder finds them in the whole input, kept as the
// reader keeps them: whole, up to its bound, and none after the first that
// does not fit.
std::string KeysIn(const unsigned char *bytes, std::size_t length) {
  std::string keys;
  for (std::size_t at = 0; at < length;) {
    std::size_t consumed = 0;
    const auto key = pc::DecodeKey(bytes + at, length - at, consumed, false);
    if (key) {
      if (keys.size() + consumed > pc::terminal_input::MostKeptBytes) {
        break;
      }
      keys.append(reinterpret_cast<const char *>(bytes + at), consumed);
    }
    at += consumed;
  }
  return keys;
}

int Waiting(int fd) {
  int waiting = 0;
  return ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  // The first byte chooses the reads' lengths, one of its bits for each.
  const std::uint8_t cuts = data[0];
  const auto *bytes = reinterpret_cast<const unsigned char *>(data + 1);
  const std::size_t length = size - 1;
  static int ends[2] = {-1, -1};
  if (ends[0] < 0 && pipe(ends) != 0) {
    std::abort();
  }
  pc::terminal_input::Attach(ends[0]);
  pc::KeyStroke unused{};
  std::size_t written = 0;
  for (unsigned read = 0; written < length; ++read) {
    const std::size_t chunk = ((cuts >> (read % 8)) & 1U) != 0 ? 1 : 1 + (cuts % 29);
    const std::size_t count = chunk < length - written ? chunk : length - written;
    if (write(ends[1], bytes + written, count) != static_cast<ssize_t>(count)) {
      std::abort();
    }
    written += count;
    while (Waiting(ends[0]) > 0) {
      pc::terminal_input::ReadStep(0, false, unused);
    }
  }
  pc::terminal_input::AwaitOwedAnswers(-1, 0);
  if (pc::terminal_input::TakeKeptText() != KeysIn(bytes, length)) {
    std::abort();  // a key lost, one in part, or something of the terminal's kept
  }
  if (Waiting(ends[0]) != 0) {
    std::abort();  // the end left something unread
  }
  return 0;
}
