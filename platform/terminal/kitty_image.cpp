/*
 * Appends escape sequences to the caller's string and writes nothing to the terminal itself.
 */
#include "kitty_image.h"

#include <algorithm>

#include "base64.h"

namespace pc {

namespace {

constexpr std::size_t ChunkSize = 4096;  // base64 characters a chunk, at most
constexpr std::string_view Start = "\x1b_G";
constexpr std::string_view End = "\x1b\\";

}  // namespace

void AppendKittyImage(std::string &out, std::string_view png, int id, int z, int columns,
                      int rows) {
  std::string data;
  AppendBase64(data, png);
  std::size_t at = 0;
  // The body runs once even when data is empty, giving a single sequence with m=0. With 5000
  // base64 characters it runs twice: 4096 with the full keys and m=1, then 904 with m=0 alone.
  do {
    const std::size_t size = std::min(ChunkSize, data.size() - at);
    const bool more = at + size < data.size();
    out += Start;
    if (at == 0) {
      out += "a=T,f=100,q=2,C=1,i=" + std::to_string(id) + ",z=" + std::to_string(z) +
             ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, size);
    out += End;
    at += size;
  } while (at < data.size());
}

void AppendKittyDelete(std::string &out, int id) {
  out += Start;
  out += "a=d,d=I,q=2,i=" + std::to_string(id);
  out += End;
}

}  // namespace pc
