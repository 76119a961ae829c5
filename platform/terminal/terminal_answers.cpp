#include "terminal_answers.h"

#include <array>

namespace pc {

namespace {

// The text of a control string introduced by ESC P and start, up to its end
// (ST, or BEL as some terminals end it); false when sequence is not one.
bool ControlString(std::string_view sequence, std::string_view start, std::string_view &text) {
  const std::string_view introducer = "\x1bP";
  if (sequence.substr(0, introducer.size()) != introducer) {
    return false;
  }
  sequence.remove_prefix(introducer.size());
  if (sequence.substr(0, start.size()) != start) {
    return false;
  }
  sequence.remove_prefix(start.size());
  if (sequence.size() >= 2 && sequence.substr(sequence.size() - 2) == "\x1b\\") {
    sequence.remove_suffix(2);
  } else if (!sequence.empty() && sequence.back() == '\a') {
    sequence.remove_suffix(1);
  }
  text = sequence;
  return true;
}

// Device attributes, ESC [ ? class ; feature ; ... c: sixels are feature 4.
// The first number is the terminal's class (4 there is a VT132's).
void ReadAttributes(std::string_view sequence, TerminalAnswers &answers) {
  std::string_view parameters = sequence.substr(3, sequence.size() - 4);
  answers.Attributes = true;
  bool first = true;
  while (true) {
    const std::size_t end = parameters.find(';');
    if (!first && parameters.substr(0, end) == "4") {
      answers.Sixels = true;
    }
    first = false;
    if (end == std::string_view::npos) {
      break;
    }
    parameters.remove_prefix(end + 1);
  }
}

// Secondary device attributes, ESC [ > model ; version ; ... c: the first
// two numbers, each empty as 0.
void ReadSecondaryAttributes(std::string_view sequence, TerminalAnswers &answers) {
  const std::string_view parameters = sequence.substr(3, sequence.size() - 4);
  std::array<unsigned, 2> numbers{};
  std::size_t which = 0;
  for (const char character : parameters) {
    if (character == ';') {
      if (++which == numbers.size()) {
        break;
      }
    } else if (character >= '0' && character <= '9') {
      unsigned &number = numbers[which];
      const auto digit = static_cast<unsigned>(character - '0');
      number =
          number > (SecondaryNumberLimit - digit) / 10 ? SecondaryNumberLimit : number * 10 + digit;
    } else {
      return;  // no answer of this kind
    }
  }
  answers.Secondary = true;
  answers.Model = numbers[0];
  answers.Version = numbers[1];
}

// Whether text, the colour a terminal keeps as DECRQSS reports it, is the
// 24-bit one set before the question: 38, 2, then 1, 2 and 3 (with or
// without the empty colour space of the colon form).
bool KeepsDirectColour(std::string_view text) {
  for (const std::string_view form : {"38:2::1:2:3", "38:2:1:2:3", "38;2;1;2;3"}) {
    const std::size_t at = text.find(form);
    if (at != std::string_view::npos) {
      const std::size_t after = at + form.size();
      return after == text.size() || text[after] == ';' || text[after] == 'm';
    }
  }
  return false;
}

void Name(std::string_view text, TerminalAnswers &answers) {
  std::size_t length = 0;
  for (const char character : text) {
    if (length == answers.NameText.size() || character < ' ' || character > '~') {
      break;
    }
    answers.NameText[length++] = character;
  }
  answers.NameLength = length;
}

}  // namespace

void ReadAnswer(std::string_view sequence, TerminalAnswers &answers) {
  if (sequence.size() >= 4 && sequence.substr(0, 3) == "\x1b[?" && sequence.back() == 'c') {
    ReadAttributes(sequence, answers);
    return;
  }
  if (sequence.size() >= 4 && sequence.substr(0, 3) == "\x1b[>" && sequence.back() == 'c') {
    ReadSecondaryAttributes(sequence, answers);
    return;
  }
  std::string_view text;
  if (ControlString(sequence, ">|", text)) {
    Name(text, answers);
  } else if (ControlString(sequence, "1+r", text)) {
    // The terminal's own terminfo has the capability asked for: RGB or Tc.
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "524742" || name == "5463") {
      answers.DirectColour = TerminalAnswers::Direct::Yes;
    }
  } else if (ControlString(sequence, "1$r", text) && !text.empty() && text.back() == 'm') {
    if (KeepsDirectColour(text)) {
      answers.DirectColour = TerminalAnswers::Direct::Yes;
    } else if (answers.DirectColour == TerminalAnswers::Direct::Unknown) {
      answers.DirectColour = TerminalAnswers::Direct::No;
    }
  }
}

}  // namespace pc
