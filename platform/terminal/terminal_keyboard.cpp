/*
 * Drives the one shared terminal reader step by step, pressing its keys into the sink or, while
 * answers are collected, leaving them kept there. The reader belongs to the keyboard constructed
 * last, so Gone, TakeAnswers and TakeUnread compare descriptors first.
 */
#include "terminal_keyboard.h"

#include "terminal_input.h"

namespace pc {

TerminalKeyboard::TerminalKeyboard(int fd, KeySink &keys) : fd_(fd), keys_(keys) {
  terminal_input::Attach(fd);
}

// What the reader says, while it reads this keyboard's file.
bool TerminalKeyboard::Ours() const { return terminal_input::Fd() == fd_; }

bool TerminalKeyboard::Gone() const { return Ours() && terminal_input::Gone(); }

// Kept keys don't count while collecting: TakeKeystroke would not take them, and a caller that
// polls only when this is false would spin.
bool TerminalKeyboard::Buffered() const {
  return (!collecting_ && terminal_input::HasKept()) || terminal_input::ItemOpen();
}

bool TerminalKeyboard::TakeKeystroke() {
  if (!collecting_) {
    if (const auto kept = terminal_input::TakeKept()) {
      keys_.Press(*kept);
      return true;
    }
  }
  // Answers and partial items don't end the call: an answer with a key right behind it is
  // consumed, then the key returns true.
  for (;;) {
    // The rest of an item begun is waited for, up to its pause.
    const int wait = terminal_input::ItemOpen() ? terminal_input::LongItemPauseMilliseconds : 0;
    KeyStroke key{};
    switch (terminal_input::ReadStep(wait, !collecting_, key)) {
      case terminal_input::Step::Key:
        if (!collecting_) {
          keys_.Press(key);
        }
        return true;
      case terminal_input::Step::Answer:
      case terminal_input::Step::More:
        continue;
      case terminal_input::Step::Nothing:
        if (terminal_input::ItemOpen()) {
          continue;  // a signal cut the wait short
        }
        return false;
      case terminal_input::Step::Gone:
        return false;
    }
  }
}

int TerminalKeyboard::TakeAnswers() { return Ours() ? terminal_input::TakeStatusAnswers() : 0; }

std::string TerminalKeyboard::TakeUnread() {
  return Ours() ? terminal_input::TakeKeptText() : std::string();
}

void TerminalKeyboard::CollectAnswers(TerminalAnswers *answers) {
  collecting_ = answers != nullptr;
  terminal_input::SetAnswerSink(answers);
}

}  // namespace pc
