#include "terminal_inquiry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recorded_keys.h"

namespace {

constexpr std::string_view StatusRequest = "\x1b[5n";

struct Case {
  const char *Name;
  // What the terminal sends once each round of questions has come, keys
  // typed among the answers; no round at all: it answers nothing.
  std::vector<std::string> Rounds;
  std::string Asked;  // all it is asked
  bool Sixels;
  const char *TerminalName;
  pc::TerminalAnswers::Direct DirectColour;
};

// A terminal on two pipes that answers each round as it comes: once it has
// read a status report request, it sends the next round's answers.
class FakeTerminal {
 public:
  explicit FakeTerminal(std::vector<std::string> rounds) : rounds_(std::move(rounds)) {
    EXPECT_EQ(pipe(keys_), 0);
    EXPECT_EQ(pipe(screen_), 0);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakeTerminal() {
    if (screen_[1] >= 0) {
      close(screen_[1]);  // ends Serve
    }
    if (thread_.joinable()) {
      thread_.join();
    }
    for (const int fd : {keys_[0], keys_[1], screen_[0]}) {
      close(fd);
    }
  }
  FakeTerminal(const FakeTerminal &) = delete;
  FakeTerminal &operator=(const FakeTerminal &) = delete;

  [[nodiscard]] int Keyboard() const { return keys_[0]; }
  [[nodiscard]] int Output() const { return screen_[1]; }
  // Keys typed, whatever was asked.
  void Type(std::string_view keys) const {
    EXPECT_EQ(write(keys_[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // All it was sent: the output is closed.
  std::string Received() {
    close(screen_[1]);
    screen_[1] = -1;
    thread_.join();
    return received_;
  }

 private:
  void Serve() {
    std::size_t answered = 0;
    char buffer[512];
    for (ssize_t count; (count = read(screen_[0], buffer, sizeof buffer)) > 0;) {
      received_.append(buffer, static_cast<std::size_t>(count));
      std::size_t requests = 0;
      for (std::size_t at = received_.find(StatusRequest); at != std::string::npos;
           at = received_.find(StatusRequest, at + 1)) {
        ++requests;
      }
      for (; answered < requests && answered < rounds_.size(); ++answered) {
        const std::string &round = rounds_[answered];
        Type(round);
      }
    }
  }

  std::vector<std::string> rounds_;
  int keys_[2] = {-1, -1};
  int screen_[2] = {-1, -1};
  std::string received_;
  std::thread thread_;
};

// The terminal is asked once, or twice where its first answers leave the
// colours open; its answers are read to the status report that ends each
// round and never taken as keys; the keys typed among them are held while
// it is asked, then taken, in order.
TEST(TerminalInquiry, AsksReadsAnswersAndKeepsTheKeys) {
  const std::string first(pc::FirstQuestions);
  const std::string both = first + std::string(pc::ColourQuestions);
  const std::string status = "\x1b[0n";
  const Case cases[] = {
      {"xterm",
       {"a\x1b[?64;1;2;6;9c" + std::string("b\x1bP>|XTerm(379)\x1b\\") + status,
        "\x1bP1$r0;38:2::1:2:3m\x1b\\c" + status},
       both,
       false,
       "XTerm(379)",
       pc::TerminalAnswers::Direct::Yes},
      {"xterm -ti vt340: sixels need no colours",
       {"a\x1b[?63;1;2;4;6c" + std::string("b\x1bP>|XTerm(379)\x1b\\") + status + "c"},
       first,
       true,
       "XTerm(379)",
       pc::TerminalAnswers::Direct::Unknown},
      {"tmux: its name says enough",
       {"a\x1b[?1;2c" + std::string("\x1bP>|tmux 3.3a\x1b\\b") + status + "c"},
       first,
       false,
       "tmux 3.3a",
       pc::TerminalAnswers::Direct::Unknown},
      {"VTE: its secondary attributes, no name, no control strings sent",
       {"a\x1b[?65;1;9c" + std::string("\x1b[>65;7006;1cb") + status + "c"},
       first,
       false,
       "",
       pc::TerminalAnswers::Direct::Unknown},
      {"no name: no control strings sent",
       {"a\x1b[?1;2cb" + status + "c"},
       first,
       false,
       "",
       pc::TerminalAnswers::Direct::Unknown},
      {"nothing answered: the deadline, once",
       {},
       first,
       false,
       "",
       pc::TerminalAnswers::Direct::Unknown},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    RecordedKeys keys;
    FakeTerminal terminal(c.Rounds);
    if (c.Rounds.empty()) {
      terminal.Type("abc");
    }
    pc::TerminalKeyboard keyboard(terminal.Keyboard(), keys);
    pc::TerminalFacts facts;
    facts.Environment.Term = "xterm";
    facts.Terminfo = {true, 8, false, true};
    pc::AskTerminal(keyboard, terminal.Output(), facts);

    EXPECT_EQ(facts.Answers.Sixels, c.Sixels);
    EXPECT_EQ(facts.Answers.Name(), c.TerminalName);
    EXPECT_EQ(static_cast<int>(facts.Answers.DirectColour), static_cast<int>(c.DirectColour));
    EXPECT_TRUE(keys.Keys.empty()) << "a key pressed while the terminal was asked";
    std::string taken;
    while (keyboard.TakeKeystroke()) {
      taken += static_cast<char>(keys.Keys.back().Character);
    }
    EXPECT_EQ(taken, "abc");
    EXPECT_EQ(keyboard.TakeAnswers(), 0) << "an answer left for the link's count";
    EXPECT_EQ(terminal.Received(), c.Asked);
  }
}

// A run that ends before it takes a key (Ctrl-Break while the terminal was
// asked) gives the keys typed meanwhile back as they were typed, escape
// sequences and all: they are the shell's.
TEST(TerminalInquiry, KeysTypedWhileAskedStayTypedAhead) {
  FakeTerminal terminal({"a\x1b[?64;1;2c\x1b[Ab\x1b[0n"});
  RecordedKeys keys;
  pc::TerminalKeyboard keyboard(terminal.Keyboard(), keys);
  pc::TerminalFacts facts;
  facts.Environment.Term = "xterm";
  pc::AskTerminal(keyboard, terminal.Output(), facts);
  EXPECT_TRUE(facts.Answers.Attributes);
  EXPECT_TRUE(keys.Keys.empty());
  EXPECT_EQ(keyboard.TakeUnread(), "a\x1b[Ab");
}

// However many keys are typed while the terminal is asked, all are kept, as
// typed; a paste among them is one key, the run's when it comes first, as at
// any other time.
TEST(TerminalInquiry, APasteWhileAskedIsTheRunsOneKeyAndNothingTypedIsDropped) {
  const std::string typed = "echo " + std::string(100, 'k') + "\r";
  FakeTerminal terminal(
      {"\x1b[200~" + std::string(3000, 'p') + "\x1b[201~\x1b[?64;1;2c" + typed + "\x1b[0n"});
  RecordedKeys keys;
  pc::TerminalKeyboard keyboard(terminal.Keyboard(), keys);
  pc::TerminalFacts facts;
  facts.Environment.Term = "xterm";
  pc::AskTerminal(keyboard, terminal.Output(), facts);
  EXPECT_TRUE(facts.Answers.Attributes);
  EXPECT_TRUE(keys.Keys.empty());
  ASSERT_TRUE(keyboard.TakeKeystroke());
  ASSERT_EQ(keys.Keys.size(), 1U);
  EXPECT_EQ(keys.Keys[0].Character, 0);
  EXPECT_EQ(keys.Keys[0].Scan, 0xFF) << "the paste is the run's key";
  EXPECT_EQ(keyboard.TakeUnread(), typed);
}

}  // namespace
