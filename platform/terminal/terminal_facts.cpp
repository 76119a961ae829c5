/*
 * Turns an environment block, a terminfo entry already read, a tmux subprocess and the C library's
 * locale into one TerminalFacts. GatherTerminalFacts looks the variables up in the block it is
 * given, and runs AskTmux only where TMUX is set and not empty. The pointers it stores lead into
 * that block, so the block must stay in place while the facts are used. Answers and Colour keep
 * their defaults here.
 */
#include "terminal_facts.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

namespace pc {

namespace {

// How long tmux may take to answer.
constexpr auto TmuxPatience = std::chrono::milliseconds(500);

}  // namespace

// Any failure before tmux exits with status 0 leaves Asked false, so the decision falls back on
// the environment. An answer of "name\t256,RGB\n" sets all three flags; "\t\n" sets Asked alone.
TmuxFacts AskTmux(const char *pane) {
  TmuxFacts facts;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    return facts;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp takes pointers to mutable characters, so each argument is a local string that
  // must stay unchanged until the spawn.
  std::string target = pane != nullptr ? pane : "";
  std::string format = "#{client_name}\t#{client_termfeatures}";
  std::string program = "tmux";
  std::string verb = "display-message";
  std::string print = "-p";
  std::string targetFlag = "-t";
  std::vector<char *> arguments = {program.data(), verb.data(), print.data()};
  if (!target.empty()) {
    arguments.push_back(targetFlag.data());
    arguments.push_back(target.data());
  }
  arguments.push_back(format.data());
  arguments.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "tmux", &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The read below reports the end only once no writer is left, so this copy must be closed first.
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    return facts;
  }
  std::string answer;
  // One fixed deadline, so neither signals nor output in small pieces lengthen the wait.
  const auto deadline = std::chrono::steady_clock::now() + TmuxPatience;
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      break;
    }
    pollfd readable{pipeFds[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      break;
    }
    char buffer[512];
    const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      ended = true;
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipeFds[0]);
  // A child that has not closed its output might never exit, and the waitpid below would hang on
  // it.
  if (!ended) {
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return facts;
  }
  facts.Asked = true;
  const std::size_t tab = answer.find('\t');
  if (tab == std::string::npos) {
    return facts;
  }
  facts.HasClient = tab > 0;
  std::string_view features(answer);
  features = features.substr(tab + 1);
  while (!features.empty()) {
    // The newline counts as a separator too, or a last feature would be read as "RGB\n" and not
    // match.
    const std::size_t comma = features.find_first_of(",\n");
    const std::string_view feature = features.substr(0, comma);
    if (feature == "RGB") {
      facts.Rgb = true;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    features.remove_prefix(comma + 1);
  }
  return facts;
}

bool LocaleIsUtf8() {
  const char *current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, since the next setlocale may overwrite the string it returned.
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char *codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

const char *Variable(char **environment, const char *name) {
  const std::size_t length = std::strlen(name);
  for (char **entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    // The '=' test keeps TERM from matching TERM_PROGRAM=..., where the character after the four
    // is '_'. A variable set to nothing gives an empty string, not null.
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
      return *entry + length + 1;
    }
  }
  return nullptr;
}

TerminalFacts GatherTerminalFacts(char **environment, const TerminfoEntry &entry) {
  TerminalFacts facts;
  EnvironmentFacts &found = facts.Environment;
  found.Term = Variable(environment, "TERM");
  found.ColorTerm = Variable(environment, "COLORTERM");
  found.Tmux = Variable(environment, "TMUX");
  found.Sty = Variable(environment, "STY");
  found.KittyWindowId = Variable(environment, "KITTY_WINDOW_ID");
  found.WeztermPane = Variable(environment, "WEZTERM_PANE");
  found.TermProgram = Variable(environment, "TERM_PROGRAM");
  found.VteVersion = Variable(environment, "VTE_VERSION");
  found.LcTerminal = Variable(environment, "LC_TERMINAL");
  found.TerminalName = Variable(environment, "TERMINAL_NAME");
  found.KonsoleVersion = Variable(environment, "KONSOLE_VERSION");
  found.XtermVersion = Variable(environment, "XTERM_VERSION");
  found.NoColor = Variable(environment, "NO_COLOR");
  facts.Terminfo = entry.Facts;
  if (found.Tmux != nullptr && *found.Tmux != '\0') {
    facts.Tmux = AskTmux(Variable(environment, "TMUX_PANE"));
  }
  // Reads the variables stored above, so it has to come after them.
  facts.Graphics = GraphicsOf(found);
  facts.Utf8 = LocaleIsUtf8();
  return facts;
}

}  // namespace pc
