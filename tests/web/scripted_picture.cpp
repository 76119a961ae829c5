// The native run that a browser test sets the page beside: the scripted
// screen at a clock, ended one of three ways, and what it left: the 64,000
// colour indices of the picture, the DAC's 768 six-bit components and the
// text written through the console, into three files.
//
// Usage: landform_scripted_picture DIRECTORY HH MM SS CC wait|generated|break
//   wait       the whole run, the key at the wait
//   generated  a key as the growth ends (after the second message): the
//              grown picture, unshaded
//   break      Ctrl-Break at the first key check: ^C after the first message
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/pc_model.h"
#include "scripted_screen.h"

namespace {

bool Write(const std::string &path, const void *data, std::size_t size) {
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s DIRECTORY HH MM SS CC wait|generated|break\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  const std::string end = argv[6];
  pc::ScriptedScreen screen;
  screen.Clock = ClockReading{
      static_cast<std::uint8_t>(std::atoi(argv[2])), static_cast<std::uint8_t>(std::atoi(argv[3])),
      static_cast<std::uint8_t>(std::atoi(argv[4])), static_cast<std::uint8_t>(std::atoi(argv[5]))};
  constexpr std::uint64_t BothMessages = 2 * 23;  // characters of the two status messages
  if (end == "generated") {
    screen.KeyAt(pc::Moment::Console, BothMessages, pc::KeyStroke{'a', 0x1E});
  } else if (end == "break") {
    screen.CtrlBreakAt(pc::Moment::KeyCheck, 1);
  } else if (end != "wait") {
    std::fprintf(stderr, "%s: unknown end '%s'\n", argv[0], end.c_str());
    return 2;
  }
  screen.KeyAt(pc::Moment::Wait, 0, pc::KeyStroke{'q', 0x10});
  const int code = screen.Run();
  const pc::Machine &m = pc::TheMachine();
  const std::string &text = screen.ConsoleText();
  if (!Write(directory + "/video", m.Video.data(), pc::VideoBytes) ||
      !Write(directory + "/dac", m.Dac.data(), m.Dac.size() * sizeof(pc::Rgb6)) ||
      !Write(directory + "/console", text.data(), text.size())) {
    std::perror(directory.c_str());
    return 1;
  }
  std::printf("%d\n", code);
  return 0;
}
