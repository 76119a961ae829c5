// Base64 (RFC 4648, with padding), as the pixel protocols carry images.
#pragma once

#include <string>
#include <string_view>

namespace pc {

void AppendBase64(std::string &out, std::string_view bytes);

}  // namespace pc
