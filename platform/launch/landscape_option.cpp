/*
 * Turns the value of --landscape into a clock reading, or into a sentence saying why it cannot.
 * The value's spelling decides first: digits, colons and points go straight to the name parser,
 * without a look at the disk. Other values must look like a file, whose PNG text then goes through
 * the same parser. The command-line side wraps this and ends the process on failure.
 */
#include "landscape_option.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "picture/landscape_name.h"
#include "png_text.h"
#include "system/visible_text.h"

namespace pc {

namespace {

constexpr std::string_view Option = "--landscape";

// A file called 12:30 is therefore taken as a name even if it exists; ./12:30 reaches it, as the
// slash fails this test.
bool LooksLikeAName(std::string_view value) {
  return !value.empty() && value.find_first_not_of("0123456789:.") == std::string_view::npos;
}

// What is meant as a file: one that is there, or a path, or a PNG's name.
bool LooksLikeAFile(const std::string &value) {
  struct stat status {};
  // The size test comes first, since stepping back 4 from the end of a shorter string would leave
  // it.
  const bool png = value.size() >= 4 && strcasecmp(value.c_str() + value.size() - 4, ".png") == 0;
  return png || value.find('/') != std::string::npos || lstat(value.c_str(), &status) == 0;
}

}  // namespace

std::optional<ClockReading> ReadLandscapeOption(std::string_view value, std::string &message) {
  std::string reason;
  if (LooksLikeAName(value)) {
    if (auto clock = ParseLandscapeName(value, reason)) {
      return clock;
    }
    message = "'" + VisibleText(value) + "' is no landscape: " + reason;
    return std::nullopt;
  }
  if (value.empty()) {
    message = std::string(Option) + " needs a landscape's name (HH:MM:SS.hh) or a screenshot";
    return std::nullopt;
  }
  const std::string path(value);
  if (!LooksLikeAFile(path)) {
    message = "'" + VisibleText(value) + "' is neither a landscape's name (HH:MM:SS.hh) " +
              "nor a file that is there";
    return std::nullopt;
  }
  const std::optional<std::string> text = ReadPngText(path, LandscapeTextKeyword, reason);
  if (!text) {
    message = "cannot take the landscape from '" + VisibleText(value) + "': " + reason;
    return std::nullopt;
  }
  auto clock = ParseLandscapeName(*text, reason);
  // No return here: the empty clock falls through to the one below, with the message set.
  if (!clock) {
    // Enough of the text to see what it is.
    constexpr std::size_t Shown = 40;
    const std::string start = VisibleText(std::string_view(*text).substr(0, Shown));
    message = "the " + std::string(LandscapeTextKeyword) + " text of '" + VisibleText(value) +
              "' is no landscape's name ('" + start + (text->size() > Shown ? "..." : "") +
              "'): " + reason;
  }
  return clock;
}

bool TakeLandscapeOption(int argc, char **argv, int &i, std::optional<ClockReading> &landscape) {
  const std::string_view argument = argv[i];
  std::string_view value;
  if (argument == Option) {
    if (i + 1 >= argc) {
      std::fprintf(stderr, "landform: %s needs a landscape's name (HH:MM:SS.hh) or a screenshot\n",
                   argv[i]);
      std::exit(2);
    }
    // Leaves i on the value itself, so the caller's loop must still step once.
    value = argv[++i];
  } else if (argument.size() > Option.size() && argument.substr(0, Option.size()) == Option &&
             argument[Option.size()] == '=') {
    // May be empty, for "--landscape=", which ReadLandscapeOption refuses.
    value = argument.substr(Option.size() + 1);
  } else {
    return false;
  }
  std::string message;
  landscape = ReadLandscapeOption(value, message);
  if (!landscape) {
    std::fprintf(stderr, "landform: %s\n", message.c_str());
    std::exit(2);
  }
  return true;
}

}  // namespace pc
