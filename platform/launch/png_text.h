// The text a PNG file carries in its tEXt chunks, read chunk by chunk without
// decoding the image: a screenshot's landscape name, read back before any
// screen (and the window's libpng) is loaded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The text of the first tEXt chunk with this keyword in the file at path.
// Empty, with the reason in words, when the file cannot be read, is not a
// PNG, is damaged before such a chunk, or has none.
std::optional<std::string> ReadPngText(const std::string &path, std::string_view keyword,
                                       std::string &error);

}  // namespace pc
