#include "terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "key_decoder.h"
#include "terminal_output.h"

namespace pc {

namespace {

// How long the rest of an escape sequence may take before a lone Esc is Esc.
constexpr int SequenceWaitMilliseconds = 50;
// A sequence longer than the bytes kept is read to its end, as long as its
// bytes keep coming, for this long and up to this many bytes.
constexpr int TailWaitMilliseconds = 100;
constexpr auto TailTime = std::chrono::seconds(2);
constexpr std::size_t LongestTail = std::size_t{1} << 20;
// The keys kept while the terminal is asked fill no more of the bytes kept
// than this, so that its answers still fit after them; a second's typing.
constexpr std::size_t MostKept = 32;

}  // namespace

bool TerminalKeyboard::Ready(int milliseconds) const {
  pollfd input{fd_, POLLIN, 0};
  const int result = poll(&input, 1, milliseconds);
  return result > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool TerminalKeyboard::ReadByte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t count = read(fd_, &byte, 1);
    if (count == 1) {
      bytes_[length_++] = byte;
      return true;
    }
    if (count < 0 && errno == EINTR) {
      if (Ending()) {
        return false;  // the run is ending: no more keys are wanted
      }
      continue;
    }
    if (count < 0 && errno == EAGAIN) {
      return false;
    }
    gone_ = true;  // no keyboard any more: the terminal has hung up
    return false;
  }
}

bool TerminalKeyboard::TakeKeystroke() {
  for (;;) {
    if (length_ == kept_) {
      if (gone_ || !Ready(0) || !ReadByte()) {
        return false;
      }
    }
    unsigned char *const bytes = bytes_.data() + kept_;
    const std::size_t length = length_ - kept_;
    std::size_t consumed = 0;
    bool answer = false;
    std::optional<KeyStroke> key = DecodeKey(bytes, length, consumed, true, &answer);
    if (consumed == 0 && length_ == bytes_.size()) {
      key = ReadTail();
      // Kept while the terminal is asked, the tail would not fit: such a
      // sequence is a paste or an answer, never a key typed.
      if (key && collected_ == nullptr) {
        keys_.Press(*key);
        return true;
      }
      continue;
    }
    if (consumed == 0) {
      if (!gone_ && Ready(SequenceWaitMilliseconds) && ReadByte()) {
        continue;
      }
      key = DecodeKey(bytes, length, consumed, false, &answer);
    }
    answers_ += answer ? 1 : 0;
    if (collected_ != nullptr) {
      if (!key) {
        ReadAnswer({reinterpret_cast<const char *>(bytes), consumed}, *collected_);
      } else if (kept_ + consumed <= MostKept) {
        kept_ += consumed;  // left where it is, to be decoded once asked
        return true;
      }
    }
    std::memmove(bytes, bytes + consumed, length - consumed);
    length_ -= consumed;
    if (key && collected_ == nullptr) {
      keys_.Press(*key);
      return true;
    }
  }
}

std::optional<KeyStroke> TerminalKeyboard::ReadTail() {
  SequenceTail tail(bytes_.data() + kept_, length_ - kept_);
  length_ = kept_;
  const auto deadline = std::chrono::steady_clock::now() + TailTime;
  for (std::size_t count = 0; count < LongestTail; ++count) {
    if (gone_ || std::chrono::steady_clock::now() > deadline || !Ready(TailWaitMilliseconds) ||
        !ReadByte()) {
      break;
    }
    const SequenceTail::Step step = tail.Feed(bytes_[kept_]);
    if (step != SequenceTail::Step::EndedBefore) {
      length_ = kept_;
    }
    if (step != SequenceTail::Step::More) {
      break;
    }
  }
  return tail.Key();
}

void TerminalKeyboard::GiveBack(const std::string &bytes) {
  for (const char byte : bytes) {
    if (length_ == bytes_.size()) {
      break;
    }
    bytes_[length_++] = static_cast<unsigned char>(byte);
  }
}

int TerminalKeyboard::TakeAnswers() {
  const int answers = answers_;
  answers_ = 0;
  return answers;
}

std::string TerminalKeyboard::TakeUnread() {
  std::string unread(reinterpret_cast<const char *>(bytes_.data()), length_);
  length_ = 0;
  kept_ = 0;
  return unread;
}

void TerminalKeyboard::CollectAnswers(TerminalAnswers *answers) {
  collected_ = answers;
  if (answers == nullptr) {
    kept_ = 0;
  }
}

}  // namespace pc
