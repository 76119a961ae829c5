#include "save_option.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "screenshot/screenshot.h"
#include "system/visible_text.h"

namespace pc {

namespace {

// A directory the program can make files in; else why not.
bool UsableDirectory(const std::string &path, std::string &reason) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    reason = std::strerror(ENOTDIR);
    return false;
  }
  if (access(path.c_str(), W_OK | X_OK) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

std::string Quoted(const std::string &path) { return "'" + VisibleText(path) + "'"; }

// The signals that end a run, held while a picture is written to a file (a
// few milliseconds): a run ended then ends once the picture is whole, and
// leaves no part of one. Standard output, whose reader may never read, is
// written without.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  EndingSignalsHeld(const EndingSignalsHeld &) = delete;
  EndingSignalsHeld &operator=(const EndingSignalsHeld &) = delete;
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

}  // namespace

std::optional<SaveTarget> ReadSaveOption(std::string_view value, std::string &message) {
  SaveTarget target{SaveTarget::Kind::File, std::string(value)};
  std::string reason;
  if (value.empty()) {
    message = "--save needs a file, a directory or - (standard output)";
    return std::nullopt;
  }
  if (value == "-") {
    if (isatty(STDOUT_FILENO) != 0) {
      message = "--save -: standard output is a terminal, and a PNG is not written to one";
      return std::nullopt;
    }
    target.Where = SaveTarget::Kind::StandardOutput;
    return target;
  }
  struct stat status {};
  if (value.back() == '/' || (stat(target.Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
    if (!UsableDirectory(target.Path, reason)) {
      message = "cannot save in " + Quoted(target.Path) + ": " + reason;
      return std::nullopt;
    }
    target.Where = SaveTarget::Kind::Directory;
    return target;
  }
  // Not followed: a link, even one to nowhere, is a name that is taken.
  if (lstat(target.Path.c_str(), &status) == 0) {
    message = Quoted(target.Path) + " is there already, and --save never overwrites a file";
    return std::nullopt;
  }
  const std::size_t slash = target.Path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : target.Path.substr(0, slash);
  if (!UsableDirectory(directory, reason)) {
    message = "cannot save as " + Quoted(target.Path) + ": " + reason;
    return std::nullopt;
  }
  return target;
}

std::string SavePicture(const SaveTarget &target, std::span<const std::uint8_t> video,
                        std::span<const Rgb6, DacEntries> dac,
                        const std::optional<ClockReading> &landscape, std::string &error) {
  switch (target.Where) {
    case SaveTarget::Kind::Directory: {
      const EndingSignalsHeld held;
      return SaveScreenshot(video, dac, landscape, target.Path, error);
    }
    case SaveTarget::Kind::StandardOutput: {
      // Written through a descriptor of its own, which the writer closes.
      const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      if (fd < 0 || !WriteScreenshotPng(fd, video.data(), dac, landscape, error)) {
        error = "cannot write to standard output: " + (fd < 0 ? std::strerror(errno) : error);
        return {};
      }
      return "-";
    }
    case SaveTarget::Kind::File:
      break;
  }
  const EndingSignalsHeld held;
  // O_EXCL: a file that appeared since the start is not overwritten either.
  const int fd = open(target.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot create " + target.Path + ": " + std::strerror(errno);
    return {};
  }
  if (!WriteScreenshotPng(fd, video.data(), dac, landscape, error)) {
    unlink(target.Path.c_str());
    error = "cannot write " + target.Path + ": " + error;
    return {};
  }
  return target.Path;
}

}  // namespace pc
