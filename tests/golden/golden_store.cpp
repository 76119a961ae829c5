/*
 * Reads and writes two files: a text table with a hash and a figure for each key, and an xz file
 * with a block of bytes for each key. Both writers build their whole content in memory before
 * WriteFile opens the target. Packing and unpacking share Code, which takes a stream already set
 * up as encoder or decoder, runs it to its end and frees it.
 */
#include "golden_store.h"

#include <lzma.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace golden {

namespace {

std::vector<std::uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  // The buffer iterators take every byte as it is; formatted reading would skip blanks and
  // newlines.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string &path, const void *data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  // A failed open is caught here too, as writing to a failed stream does nothing and leaves it
  // failed.
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

// Runs the whole input through an xz coder and returns its output.
std::vector<std::uint8_t> Code(lzma_stream &stream, const std::vector<std::uint8_t> &input) {
  std::vector<std::uint8_t> output;
  std::uint8_t buffer[1 << 16];
  stream.next_in = input.data();
  stream.avail_in = input.size();
  lzma_ret status = LZMA_OK;
  while (status == LZMA_OK) {
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
    // LZMA_FINISH from the first call on, since the whole input is there already; the loop only
    // goes round to empty the output buffer.
    status = lzma_code(&stream, LZMA_FINISH);
    // avail_out is the room left: with 60000 of 65536 bytes still free, 5536 are taken.
    output.insert(output.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
  }
  // Freed before the status is looked at, so the throw leaks nothing.
  lzma_end(&stream);
  if (status != LZMA_STREAM_END) {
    throw std::runtime_error("xz coding failed (" + std::to_string(status) + ")");
  }
  return output;
}

}  // namespace

std::string KeyOf(const std::string &run, const std::string &result) { return run + " " + result; }

Table ReadTable(const std::string &path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  Table table;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    std::string run;
    std::string result;
    TableEntry entry;
    // Skipping the blanks here lets getline take the rest of the line, blanks included, as the
    // figure.
    fields >> run >> result >> entry.Hash >> std::ws;
    std::getline(fields, entry.Figure);
    // A key that comes twice is refused as well: emplace then reports that it inserted nothing.
    if (entry.Hash.size() != 32 || !table.emplace(KeyOf(run, result), entry).second) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": not a table line");
    }
  }
  return table;
}

void WriteTable(const std::string &path, const std::string &header,
                const std::vector<std::pair<std::string, TableEntry>> &lines) {
  std::string text = header;
  // Keeps the caller's order. Run and result names must hold no blanks, or ReadTable would split
  // the line differently.
  for (const auto &[key, entry] : lines) {
    text += key + " " + entry.Hash + " " + entry.Figure + "\n";
  }
  WriteFile(path, text.data(), text.size());
}

// The values file: xz over records of "key\nsize\n" and the bytes.
Values ReadValues(const std::string &path) {
  lzma_stream stream = LZMA_STREAM_INIT;
  // UINT64_MAX sets no memory limit for the decoder.
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK) {
    throw std::runtime_error("no xz decoder");
  }
  const std::vector<std::uint8_t> raw = Code(stream, ReadFile(path));
  Values values;
  std::size_t at = 0;
  const auto line = [&] {
    std::string text;
    while (at < raw.size() && raw[at] != '\n') {
      text.push_back(static_cast<char>(raw[at++]));
    }
    // Steps over the newline; data that ends without one is an error.
    if (at++ >= raw.size()) {
      throw std::runtime_error(path + ": cut short");
    }
    return text;
  };
  while (at < raw.size()) {
    const std::string key = line();
    const std::size_t size = std::stoul(line());
    // Written as a subtraction so that a huge size cannot overflow; at is never beyond the end
    // here, as line() would have thrown.
    if (raw.size() - at < size) {
      throw std::runtime_error(path + ": cut short");
    }
    values[key].assign(raw.begin() + static_cast<std::ptrdiff_t>(at),
                       raw.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
  }
  return values;
}

void WriteValues(const std::string &path, const Values &values) {
  std::vector<std::uint8_t> raw;
  // The map goes through its keys in order, so equal values give equal records. The size in front
  // lets the bytes contain newlines.
  for (const auto &[key, bytes] : values) {
    const std::string head = key + "\n" + std::to_string(bytes.size()) + "\n";
    raw.insert(raw.end(), head.begin(), head.end());
    raw.insert(raw.end(), bytes.begin(), bytes.end());
  }
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_easy_encoder(&stream, 9 | LZMA_PRESET_EXTREME, LZMA_CHECK_CRC64) != LZMA_OK) {
    throw std::runtime_error("no xz encoder");
  }
  const std::vector<std::uint8_t> packed = Code(stream, raw);
  WriteFile(path, packed.data(), packed.size());
}

}  // namespace golden
