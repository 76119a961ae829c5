// --save PATH: the finished picture as the PNG that PrtSc saves in the
// window (1600 x 1200, 256 colours, the landscape's name in its text), in a
// file of that name, which must not exist: a file is never overwritten, and
// a name that is taken (a symbolic link too) is refused before the run
// starts. A directory (PATH ending in a slash, or one that is there) gets
// PrtSc's own name, landform-HH-MM-SS-hh-YYYYMMDD-HHMMSS.png, with -N before
// the extension where that is taken, one file a landscape. "-" is standard
// output, which must not be a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "machine/frame.h"

namespace pc {

struct SaveTarget {
  enum class Kind { File, Directory, StandardOutput };
  Kind Where = Kind::File;
  std::string Path;  // the file, or the directory
};

// What value names, checked as far as can be before the run (the file is
// not there, its directory is; the directory is one; standard output is no
// terminal). Empty, with a message for the user, when it will not do.
std::optional<SaveTarget> ReadSaveOption(std::string_view value, std::string &message);

// Saves the picture of this landscape there: the path written (or "-"), or
// empty with the reason. A file it could not finish is removed; a signal
// that would end the run while a file is written ends it once it is whole.
std::string SavePicture(const SaveTarget &target, std::span<const std::uint8_t> video,
                        std::span<const Rgb6, DacEntries> dac,
                        const std::optional<ClockReading> &landscape, std::string &error);

}  // namespace pc
