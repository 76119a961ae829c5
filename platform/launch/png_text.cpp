#include "png_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pc {

namespace {

constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A keyword of up to 79 characters, its zero and a short text: a longer
// chunk holds no name of ours, and is passed over unread.
constexpr std::uint32_t LongestTextRead = 4096;
constexpr std::uint32_t LongestChunk = 0x7FFFFFFFU;
// IHDR's data: width, height, depth, colour type, compression, filter, interlace.
constexpr std::uint32_t HeaderLength = 13;

// The CRC-32 of ISO 3309 that every PNG chunk ends with.
std::uint32_t Crc32(const std::uint8_t *data, std::size_t length, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
  }
  return ~crc;
}

std::uint32_t BigEndian(const std::uint8_t *bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

class File {
 public:
  explicit File(int fd) : fd_(fd) {}
  File(const File &) = delete;
  File &operator=(const File &) = delete;
  ~File() { close(fd_); }

  // All of length bytes, or false: at the end (error_ 0) or on an error.
  bool Read(void *into, std::size_t length) {
    auto *bytes = static_cast<std::uint8_t *>(into);
    while (length > 0) {
      const ssize_t got = read(fd_, bytes, length);
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        error_ = got < 0 ? errno : 0;
        return false;
      }
      bytes += got;
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }
  // Past length bytes (beyond the end too: the next read then finds it).
  [[nodiscard]] bool Skip(std::uint64_t length) const {
    return lseek(fd_, static_cast<off_t>(length), SEEK_CUR) != static_cast<off_t>(-1);
  }
  [[nodiscard]] int Error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

std::optional<std::string> ReadPngText(const std::string &path, std::string_view keyword,
                                       std::string &error) {
  // Not blocking: a FIFO with no writer is no reason to hang.
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return std::nullopt;
  }
  File file(fd);
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    error = "it is a directory, not a PNG file";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "it is not a regular file";
    return std::nullopt;
  }
  const auto unreadable = [&file, &error](const char *otherwise) {
    error = file.Error() != 0 ? std::string("cannot read it: ") + std::strerror(file.Error())
                              : otherwise;
    return std::nullopt;
  };
  std::array<std::uint8_t, Signature.size()> signature{};
  if (!file.Read(signature.data(), signature.size())) {
    return unreadable("it is not a PNG file");
  }
  if (signature != Signature) {
    error = "it is not a PNG file";
    return std::nullopt;
  }
  constexpr const char *Damaged = "the PNG file is damaged (it ends in the middle of a chunk)";
  // The header comes first, whole and sound: a file whose header fails its
  // check is no PNG to take anything from.
  std::array<std::uint8_t, 8 + HeaderLength + 4> header{};  // length, type, data, CRC
  if (!file.Read(header.data(), header.size())) {
    return unreadable(Damaged);
  }
  if (BigEndian(header.data()) != HeaderLength ||
      std::string_view(reinterpret_cast<const char *>(header.data() + 4), 4) != "IHDR") {
    error = "the PNG file is damaged (it does not begin with its header)";
    return std::nullopt;
  }
  if (Crc32(header.data() + 4, 4 + HeaderLength) != BigEndian(header.data() + 8 + HeaderLength)) {
    error = "the PNG file is damaged (its header fails its check)";
    return std::nullopt;
  }
  for (;;) {
    std::array<std::uint8_t, 8> head{};  // length, then type
    if (!file.Read(head.data(), head.size())) {
      return unreadable(Damaged);
    }
    const std::uint32_t length = BigEndian(head.data());
    const std::string_view type(reinterpret_cast<const char *>(head.data() + 4), 4);
    if (length > LongestChunk) {
      error = "the PNG file is damaged (a chunk's length is out of range)";
      return std::nullopt;
    }
    if (type == "IEND") {
      error = "the PNG file holds no " + std::string(keyword) + " text";
      return std::nullopt;
    }
    if (type != "tEXt" || length > LongestTextRead) {
      if (!file.Skip(std::uint64_t{length} + 4)) {
        return unreadable(Damaged);
      }
      continue;
    }
    std::string body(length + 4, '\0');  // the data and its CRC
    if (!file.Read(body.data(), body.size())) {
      return unreadable(Damaged);
    }
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(body.data());
    if (Crc32(bytes, length, Crc32(head.data() + 4, 4)) != BigEndian(bytes + length)) {
      error = "the PNG file is damaged (a text chunk fails its check)";
      return std::nullopt;
    }
    body.resize(length);
    const std::size_t zero = body.find('\0');
    if (zero != std::string::npos && std::string_view(body).substr(0, zero) == keyword) {
      return body.substr(zero + 1);
    }
  }
}

}  // namespace pc
