#include "terminal_inquiry.h"

#include <poll.h>

#include "machine/break_signal.h"
#include "machine/time_scale.h"
#include "output_deadline.h"
#include "terminal_session.h"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

// Sends questions and reads until the status report that ends them is
// answered; false when it is not by the deadline (or the run is breaking
// off, or the terminal is gone).
bool Round(TerminalKeyboard &keyboard, int output, std::string_view questions,
           Clock::time_point deadline) {
  if (!WriteWithinDeadline(output, questions.data(), questions.size())) {
    return false;
  }
  NoteAnswersOwed(1);  // a restore from a signal takes them in first
  bool answered = false;
  while (!answered && !keyboard.Gone() && !CtrlBreakSignalled()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      break;
    }
    if (!keyboard.Buffered()) {
      pollfd input{keyboard.Fd(), POLLIN, 0};
      if (poll(&input, 1, static_cast<int>(left)) <= 0) {
        continue;  // a signal, or the deadline: looked at again above
      }
    }
    keyboard.TakeKeystroke();
    answered = keyboard.TakeAnswers() > 0;
  }
  NoteAnswersOwed(answered ? 0 : 1);
  return answered;
}

}  // namespace

int AskTerminal(TerminalKeyboard &keyboard, int output, TerminalFacts &facts) {
  const Clock::time_point deadline = Clock::now() + ScaledTime(AnswerDeadline);
  keyboard.CollectAnswers(&facts.Answers);
  bool answered = Round(keyboard, output, FirstQuestions, deadline);
  if (answered && ColourQuestionsMatter(facts)) {
    answered = Round(keyboard, output, ColourQuestions, deadline);
  }
  keyboard.CollectAnswers(nullptr);
  return answered ? 0 : 1;
}

}  // namespace pc
