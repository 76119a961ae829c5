// The terminal screen read back by a real terminal emulator (libvterm): random
// sequences of frames (single pixels, rectangles that end on a cell's top or
// bottom half, palette changes, console text, clears, resizes) go to the
// screen over a pty pair, everything it writes goes into the emulator, and
// after every frame each emulated cell must show what the test itself works
// out from the frame: the 4:3 layout, each cell's two half-block colours
// from the pixels it covers, the message on the line under the picture, and
// blanks everywhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "colour_reduction.h"
#include "fake_link_clock.h"
#include "hand_made_picture.h"
#include "machine/font8x8.h"
#include "recorded_keys.h"
#include "terminal_screen.h"
#include "terminal_session.h"

namespace {

// What one cell shows a person: the colour of its top and bottom half. A
// colour is packed 0xRRGGBB or a terminal colour number; Default is the
// terminal's own background.
constexpr std::int64_t Default = -1;
struct Seen {
  char32_t Character = 0;
  std::int64_t Top = Default;
  std::int64_t Bottom = Default;
  bool operator==(const Seen &) const = default;
};

std::string Describe(const Seen &seen) {
  std::ostringstream out;
  out << "U+" << std::hex << static_cast<std::uint32_t>(seen.Character) << " top ";
  const auto colour = [&out](std::int64_t value) {
    if (value == Default) {
      out << "default";
    } else {
      out << "0x" << value;
    }
  };
  colour(seen.Top);
  out << " bottom ";
  colour(seen.Bottom);
  return out.str();
}

// libvterm, as large as the pty, reading what the screen sends.
class Emulator {
 public:
  Emulator(int columns, int rows) : terminal_(vterm_new(rows, columns)) {
    vterm_set_utf8(terminal_, 1);
    // Its own answers (to the status requests) go nowhere: the test answers.
    vterm_output_set_callback(
        terminal_, [](const char *, std::size_t, void *) {}, nullptr);
    screen_ = vterm_obtain_screen(terminal_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(terminal_); }
  Emulator(const Emulator &) = delete;
  Emulator &operator=(const Emulator &) = delete;

  void Resize(int columns, int rows) { vterm_set_size(terminal_, rows, columns); }
  void Feed(const std::string &bytes) {
    vterm_input_write(terminal_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  // The cell's character and the colours of its halves, as the character
  // puts foreground and background there.
  [[nodiscard]] Seen At(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    const std::int64_t foreground = Colour(cell.fg, true);
    const std::int64_t background = Colour(cell.bg, false);
    const char32_t character = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    const bool reversed = cell.attrs.reverse != 0;
    const std::int64_t ink = reversed ? background : foreground;
    const std::int64_t paper = reversed ? foreground : background;
    switch (character) {
      case pc::LowerHalfBlock:
        return Seen{character, paper, ink};
      case pc::UpperHalfBlock:
        return Seen{character, ink, paper};
      case pc::FullBlock:
        return Seen{character, ink, ink};
      default:
        return Seen{character, paper, paper};
    }
  }

 private:
  static std::int64_t Colour(const VTermColor &colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return Default;
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
      return colour.indexed.idx;
    }
    return (std::int64_t{colour.rgb.red} << 16) | (std::int64_t{colour.rgb.green} << 8) |
           colour.rgb.blue;
  }

  VTerm *terminal_;
  VTermScreen *screen_;
};

// The test's own statement of what the screen shows.
struct Layout {
  int Left, Top, Width, Height, StatusRow;
};

// The largest 4:3 picture of cells twice as tall as wide, centred, with a
// line under it: all rows but that line, as wide as 8/3 of them; or, where
// that is too wide, all columns, as tall as 3/8 of them.
Layout LayoutFor(int columns, int rows) {
  int height = rows - 1;
  int width = height * 8 / 3;
  if (width > columns) {
    width = columns;
    height = width * 3 / 8;
  }
  const int top = (rows - height - 1) / 2;
  return Layout{(columns - width) / 2, top, width, height, top + height};
}

// 6-bit to 8-bit, rounded: 63 is 255.
std::uint32_t Eight(std::uint8_t six) { return (six * 255U + 31U) / 63U; }

struct Depth {
  const char *Name;
  pc::ColourDepth Colours;
  bool Utf8;  // the locale: half blocks, else one coloured blank per picture row
  // Paced, cells still being drawn wait (settle) before they go out; else
  // as fast as the machine goes, nothing waits.
  bool Paced = false;
};
void PrintTo(const Depth &depth, std::ostream *out) { *out << depth.Name; }

// The colours of the target pixels: target pixel t of n across a source of s
// pixels covers [t s / n, (t + 1) s / n); each source pixel counts by the
// length it has inside, exactly (in units of 1 / n).
class Reference {
 public:
  Reference(const Depth &depth, int columns, int rows)
      : depth_(depth), layout_(LayoutFor(columns, rows)), columns_(columns), rows_(rows) {
    pixelRows_ = layout_.Height * (depth.Utf8 ? 2 : 1);
  }

  void FallBackTo256() { depth_.Colours = pc::ColourDepth::Indexed256; }
  [[nodiscard]] const Layout &Place() const { return layout_; }

  // What every cell of the terminal should show; name, once the picture is
  // finished, at the right end of the line under it.
  [[nodiscard]] std::vector<Seen> Cells(const HandMadePicture &picture, const std::string &message,
                                        int messageColumn, const std::string &name) const {
    std::vector<Seen> cells(static_cast<std::size_t>(columns_ * rows_),
                            Seen{U' ', Default, Default});
    const std::vector<std::int64_t> pixels = Pixels(picture);
    for (int row = 0; row < layout_.Height; ++row) {
      for (int column = 0; column < layout_.Width; ++column) {
        const auto pixel = [&](int y) {
          return pixels[static_cast<std::size_t>(y * layout_.Width + column)];
        };
        Seen &cell = At(cells, layout_.Left + column, layout_.Top + row);
        cell.Character = 0;  // any of the four forms
        cell.Top = pixel(depth_.Utf8 ? row * 2 : row);
        cell.Bottom = pixel(depth_.Utf8 ? row * 2 + 1 : row);
      }
    }
    const int column = std::min(layout_.Left + messageColumn * layout_.Width / 40, columns_ - 1);
    const int length = std::min(static_cast<int>(message.size()), columns_ - column);
    for (int i = 0; i < length; ++i) {
      At(cells, column + i, layout_.StatusRow).Character =
          static_cast<unsigned char>(message[static_cast<std::size_t>(i)]);
    }
    // Ending under the picture's right edge, a blank at least after the
    // message, or not at all.
    const int nameColumn =
        std::min(layout_.Left + layout_.Width, columns_) - static_cast<int>(name.size());
    if (!name.empty() && nameColumn >= 0 && (length <= 0 || nameColumn > column + length)) {
      for (std::size_t i = 0; i < name.size(); ++i) {
        At(cells, nameColumn + static_cast<int>(i), layout_.StatusRow).Character =
            static_cast<unsigned char>(name[i]);
      }
    }
    return cells;
  }

 private:
  Seen &At(std::vector<Seen> &cells, int column, int row) const {
    return cells[static_cast<std::size_t>(row * columns_ + column)];
  }

  // Each source pixel of [0, source) with its length inside target pixel t of n.
  template <typename Each>
  static void Covered(int t, int n, int source, Each each) {
    const long begin = long{t} * source;
    const long end = long{t + 1} * source;
    for (int s = 0; s < source; ++s) {
      const long inside = std::min<long>(long{s + 1} * n, end) - std::max<long>(long{s} * n, begin);
      if (inside > 0) {
        each(s, inside);
      }
    }
  }

  [[nodiscard]] std::vector<std::int64_t> Pixels(const HandMadePicture &picture) const {
    pc::PaletteColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const pc::Rgb6 &entry = picture.Dac[i];
      colours[i] = pc::Rgb8{static_cast<std::uint8_t>(Eight(entry.Red)),
                            static_cast<std::uint8_t>(Eight(entry.Green)),
                            static_cast<std::uint8_t>(Eight(entry.Blue))};
    }
    const bool direct = depth_.Colours == pc::ColourDepth::Direct;
    pc::ColourMap map{};
    if (!direct) {
      map = pc::ReduceColours(colours, depth_.Colours, false);
    }
    std::vector<std::int64_t> pixels(static_cast<std::size_t>(layout_.Width * pixelRows_));
    for (int y = 0; y < pixelRows_; ++y) {
      for (int x = 0; x < layout_.Width; ++x) {
        std::array<long, 3> sums{};
        std::map<std::uint8_t, std::pair<long, int>> weights;  // index: weight, first seen
        int order = 0;
        Covered(y, pixelRows_, pc::VideoHeight, [&](int sy, long height) {
          Covered(x, layout_.Width, pc::VideoWidth, [&](int sx, long width) {
            const std::uint8_t index =
                picture.Video[static_cast<std::size_t>(sy * pc::VideoWidth + sx)];
            const pc::Rgb8 colour = colours[index];
            sums[0] += height * width * colour.Red;
            sums[1] += height * width * colour.Green;
            sums[2] += height * width * colour.Blue;
            auto [at, added] = weights.try_emplace(index, 0, order++);
            at->second.first += height * width;
          });
        });
        std::int64_t value = 0;
        if (direct) {
          // The box's area is VideoWidth x VideoHeight units; halves up.
          constexpr long Area = long{pc::VideoWidth} * pc::VideoHeight;
          for (const long sum : sums) {
            value = (value << 8) | ((sum + Area / 2) / Area);
          }
        } else {
          // The index that covers most, the first met of equals.
          auto best = weights.begin();
          for (auto at = weights.begin(); at != weights.end(); ++at) {
            if (at->second.first > best->second.first ||
                (at->second.first == best->second.first &&
                 at->second.second < best->second.second)) {
              best = at;
            }
          }
          value = map[best->first];
        }
        pixels[static_cast<std::size_t>(y * layout_.Width + x)] = value;
      }
    }
    return pixels;
  }

  Depth depth_;
  Layout layout_;
  int columns_;
  int rows_;
  int pixelRows_;
};

// The console's last message as the line under the picture should show it:
// the printable characters written one after the other, each where the last
// left the cursor; a character whose glyph has lost most of its lit pixels
// to later drawing shows as a blank, and the blanks at the end not at all.
struct Message {
  std::string Text;
  std::vector<std::pair<int, int>> Cells;  // where each was drawn
  int Column = 0;
  int NextColumn = -1;
  int NextRow = -1;

  void Clear() { *this = Message{}; }
  void Written(int column, int row, std::string_view text) {
    if (column != NextColumn || row != NextRow) {
      Text.clear();
      Cells.clear();
      Column = column;
    }
    for (const char character : text) {
      Text.push_back(character);
      Cells.emplace_back(column++, row);
    }
    NextColumn = column;
    NextRow = row;
  }
  [[nodiscard]] std::string Shown(const HandMadePicture &picture) const {
    std::string shown = Text;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const pc::Glyph &glyph = pc::GlyphFor(static_cast<unsigned char>(shown[i]));
      int lit = 0;
      int kept = 0;
      for (int line = 0; line < pc::CellSize; ++line) {
        for (int bit = 0; bit < pc::CellSize; ++bit) {
          if ((glyph[static_cast<std::size_t>(line)] & (0x80U >> bit)) == 0) {
            continue;
          }
          ++lit;
          const int x = Cells[i].first * pc::CellSize + bit;
          const int y = Cells[i].second * pc::CellSize + line;
          kept += picture.Video[static_cast<std::size_t>(y * pc::VideoWidth + x)] == 15 ? 1 : 0;
        }
      }
      if (kept * 2 <= lit) {
        shown[i] = ' ';
      }
    }
    while (!shown.empty() && shown.back() == ' ') {
      shown.pop_back();
    }
    return shown;
  }
};

struct Size {
  int Columns;
  int Rows;
};
// Wide and narrow, odd and even: the picture limited by the rows or by the columns.
constexpr std::array<Size, 6> Sizes{
    {{80, 24}, {160, 50}, {101, 37}, {45, 40}, {203, 61}, {64, 19}}};

class TerminalEmulatorOracle : public testing::TestWithParam<Depth> {
 protected:
  void SetUp() override {
    fakeNow = Clock::time_point{} + std::chrono::hours(1);
    ASSERT_EQ(openpty(&terminal_, &screenSide_, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(screenSide_, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(screenSide_, TCSANOW, &raw), 0);
    fcntl(terminal_, F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    screen_.reset();
    close(screenSide_);
    close(terminal_);
  }

  void SetSize(Size size) {
    const winsize window{static_cast<unsigned short>(size.Rows),
                         static_cast<unsigned short>(size.Columns), 0, 0};
    ASSERT_EQ(ioctl(screenSide_, TIOCSWINSZ, &window), 0);
  }

  void Open(pc::ColourDepth depth, bool utf8, bool paced) {
    pc::TerminalChoice choice;
    choice.Depth = depth;
    choice.Style = utf8 ? pc::CellStyle::HalfBlocks : pc::CellStyle::ColourSpaces;
    pc::TerminfoEntry terminfo;
    terminfo.Facts.ErasesInColour = true;
    const int output = open(ptsname(terminal_), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(output, 0);
    screen_ = std::make_unique<pc::TerminalScreen>(pc::ScreenOptions{!paced}, keys_, screenSide_,
                                                   output, choice, terminfo, nullptr, &FakeNow);
    // The run's hold of the terminal: its signals, so that a resize is seen.
    std::string reason;
    ASSERT_TRUE(pc::TakeTerminal(screenSide_, screenSide_, false, reason)) << reason;
  }

  std::string Received() {
    std::string received;
    char buffer[65536];
    for (;;) {
      const ssize_t count = read(terminal_, buffer, sizeof buffer);
      if (count <= 0) {
        return received;
      }
      received.append(buffer, static_cast<std::size_t>(count));
    }
  }

  // What the screen sends for the frame, into the emulator, the terminal
  // answering each status request after delay (a link that slow). With
  // whole, empty frames follow until emptyFrames of them in a row bring nothing
  // (the cells a full frame left over, and paced, those that settle); else
  // the next frame comes while they wait. The bytes sent.
  std::string Deliver(Emulator &emulator, std::chrono::milliseconds delay, bool whole,
                      int emptyFrames) {
    std::string all;
    int empty = 0;
    for (int round = 0; round < 10000; ++round) {
      const std::string sent = Received();
      if (sent.empty()) {
        if (empty == emptyFrames || !whole) {
          return all;
        }
        ++empty;
        screen_->Present(picture_.Take());
        continue;
      }
      empty = 0;
      all += sent;
      emulator.Feed(sent);
      int answers = 0;
      for (std::size_t at = sent.find(StatusRequest); at != std::string::npos;
           at = sent.find(StatusRequest, at + 1)) {
        EXPECT_EQ(write(terminal_, StatusAnswer.data(), StatusAnswer.size()),
                  static_cast<ssize_t>(StatusAnswer.size()));
        ++answers;
      }
      fakeNow += delay;
      if (answers > 0) {
        pollfd input{screenSide_, POLLIN, 0};
        EXPECT_EQ(poll(&input, 1, 5000), 1);
      }
      for (int i = 0; i <= answers; ++i) {
        screen_->TakeInput();
      }
      if (!whole) {
        return all;
      }
    }
    ADD_FAILURE() << "the screen never stopped sending";
    return all;
  }

  HandMadePicture picture_;
  RecordedKeys keys_;
  int terminal_ = -1;
  int screenSide_ = -1;
  std::unique_ptr<pc::TerminalScreen> screen_;
};

// A printable character of the font.
char RandomCharacter(std::mt19937 &random) { return static_cast<char>(0x21 + random() % 0x5E); }

TEST_P(TerminalEmulatorOracle, EveryCellAfterEveryFrameIsWhatTheFrameShows) {
  const Depth depth = GetParam();
  constexpr int Frames = 400;
  const std::uint32_t seed = 29U + static_cast<std::uint32_t>(depth.Colours) * 7U +
                             (depth.Utf8 ? 0U : 100U) + (depth.Paced ? 1000U : 0U);
  std::mt19937 random(seed);
  Size size = Sizes[random() % Sizes.size()];
  SetSize(size);
  Open(depth.Colours, depth.Utf8, depth.Paced);
  Emulator emulator(size.Columns, size.Rows);
  auto reference = std::make_unique<Reference>(depth, size.Columns, size.Rows);
  // A few colours of the palette that change now and then.
  const auto randomEntry = [&random] {
    return pc::Rgb6{static_cast<std::uint8_t>(random() % 64),
                    static_cast<std::uint8_t>(random() % 64),
                    static_cast<std::uint8_t>(random() % 64)};
  };
  for (int i = 1; i < 15; ++i) {
    picture_.Dac[static_cast<std::size_t>(i)] = randomEntry();
  }
  Message message;
  bool fellBack = false;
  // The landscape is named from the first frame on; the line under the
  // picture names it once the picture is finished: once the run has waited
  // for a key.
  pc::Frame first = picture_.TakeModeSet();
  first.Landscape = ClockReading{12, 34, 56, 78};
  screen_->Present(first);
  bool finished = false;
  int failures = 0;
  bool slow = false;
  // The picture before the last frame, and what the last frame changed.
  std::array<std::uint8_t, pc::VideoBytes> beforeLast = picture_.Video;
  std::array<std::uint8_t, pc::VideoBytes> before = picture_.Video;
  pc::Area lastChanged;
  for (int frame = 0; frame < Frames && failures < 5; ++frame) {
    const int changes = 1 + static_cast<int>(random() % 4);
    std::string did;
    beforeLast = before;
    before = picture_.Video;
    for (int change = 0; change < changes; ++change) {
      const std::uint32_t kind = random() % 100;
      const auto colour = static_cast<std::uint8_t>(random() % 16);
      if (kind < 10) {
        // The last frame's drawing undone: cells back to what the terminal
        // may still show, their new look perhaps not sent yet.
        for (int y = lastChanged.Top; y < lastChanged.Bottom; ++y) {
          for (int x = lastChanged.Left; x < lastChanged.Right; ++x) {
            const auto at = static_cast<std::size_t>(y * pc::VideoWidth + x);
            if (picture_.Video[at] != beforeLast[at]) {
              picture_.Fill(x, y, 1, 1, beforeLast[at]);
            }
          }
        }
        did += " undo";
      } else if (kind < 35) {
        // A single pixel.
        picture_.Fill(static_cast<int>(random() % 320), static_cast<int>(random() % 200), 1, 1,
                      colour);
        did += " pixel";
      } else if (kind < 65) {
        // A few whole or part rows, ending on any pixel row: a cell's top
        // or bottom half.
        const int top = static_cast<int>(random() % 200);
        const int height = std::min(200 - top, 1 + static_cast<int>(random() % 9));
        const int left = static_cast<int>(random() % 320);
        const int width =
            random() % 2 == 0 ? 320 - left : 1 + static_cast<int>(random() % (320 - left));
        picture_.Fill(left, top, width, height, colour);
        did += " rows";
      } else if (kind < 75) {
        picture_.Dac[random() % 16] = randomEntry();
        picture_.PaletteChanged = true;
        did += " palette";
      } else if (kind < 90) {
        // Console text near the bottom: a new message, or the last one
        // going on, or one at the cell where the last ended but a row away.
        int column = static_cast<int>(random() % 36);
        int row = 20 + static_cast<int>(random() % 5);
        const std::uint32_t where = random() % 3;
        if (where > 0 && message.NextColumn >= 0 && message.NextColumn < 36) {
          column = message.NextColumn;
          row = where == 1 ? message.NextRow : (message.NextRow == 24 ? 23 : message.NextRow + 1);
        }
        std::string text;
        for (int length = 1 + static_cast<int>(random() % 4); length > 0; --length) {
          text.push_back(RandomCharacter(random));
        }
        picture_.Write(column, row, text);
        message.Written(column, row, text);
        did += " text";
      } else if (kind < 95) {
        // The mode set again: the picture cleared, no message; nothing is
        // sent until the next drawing. The text of this frame went with
        // the memory it was drawn in. A picture grows anew (a slideshow's
        // next landscape), so the line under it names it again only once
        // it is finished.
        picture_.Console.clear();
        screen_->Present(picture_.TakeModeSet());
        message.Clear();
        finished = false;
        picture_.Fill(static_cast<int>(random() % 320), static_cast<int>(random() % 200), 1, 1,
                      colour);
        did += " clear";
      } else {
        size = Sizes[random() % Sizes.size()];
        SetSize(size);
        std::raise(SIGWINCH);
        emulator.Resize(size.Columns, size.Rows);
        reference = std::make_unique<Reference>(depth, size.Columns, size.Rows);
        if (fellBack) {
          reference->FallBackTo256();
        }
        did += " resize";
      }
    }
    lastChanged = picture_.Changed;
    screen_->Present(picture_.Take());
    // Now and then, in the second half, the link is slow for a while, which
    // may bring 256 colours and frames too full for all that changed; some
    // frames are not waited for.
    slow = frame >= Frames / 2 && random() % 12 == 0 ? !slow : slow;
    const auto delay = std::chrono::milliseconds(slow ? 300 : 0);
    const bool whole = random() % 3 != 0;
    // Paced, a cell waits for the rest of its picture for 20 frames at most.
    // Now and then the run waits for a key instead, asking again while none
    // comes, as the machine does: the frames before the wait show all that
    // is drawn, as the link lets it through.
    std::string sent;
    if (depth.Paced && whole && random() % 16 == 0) {
      for (int wait = 0; wait < 50; ++wait) {
        screen_->WaitForInput();
        const std::string more = Deliver(emulator, delay, true, 0);
        if (more.empty()) {
          break;
        }
        sent += more;
      }
      finished = true;
    } else {
      sent = Deliver(emulator, delay, whole, depth.Paced ? 21 : 1);
    }
    if (depth.Colours == pc::ColourDepth::Direct && !fellBack &&
        (sent.find("38;5;") != std::string::npos || sent.find("48;5;") != std::string::npos)) {
      fellBack = true;
      reference->FallBackTo256();
    }
    if (!whole) {
      continue;
    }
    const std::vector<Seen> wanted = reference->Cells(
        picture_, message.Shown(picture_), message.Column, finished ? "Landscape 12:34:56.78" : "");
    const Layout &place = reference->Place();
    for (int row = 0; row < size.Rows && failures < 5; ++row) {
      for (int column = 0; column < size.Columns; ++column) {
        const Seen &want = wanted[static_cast<std::size_t>(row * size.Columns + column)];
        Seen seen = emulator.At(column, row);
        const bool inPicture = column >= place.Left && column < place.Left + place.Width &&
                               row >= place.Top && row < place.Top + place.Height;
        if (inPicture) {
          const bool form = depth.Utf8
                                ? seen.Character == U' ' || seen.Character == pc::LowerHalfBlock ||
                                      seen.Character == pc::UpperHalfBlock ||
                                      seen.Character == pc::FullBlock
                                : seen.Character == U' ';
          if (form) {
            seen.Character = 0;
          }
        } else if (row == place.StatusRow) {
          seen.Top = seen.Bottom =
              Default;  // text in the terminal's own colours: only its characters
        }
        if (!(seen == want)) {
          ADD_FAILURE() << "frame " << frame << " (" << did << " ) at " << size.Columns << "x"
                        << size.Rows << (fellBack ? ", fallen back to 256 colours" : "")
                        << ": cell (" << column << ", " << row << ") shows " << Describe(seen)
                        << ", the frame shows " << Describe(want);
          ++failures;
          break;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DepthsAndLocales, TerminalEmulatorOracle,
    testing::Values(Depth{"Direct", pc::ColourDepth::Direct, true},
                    Depth{"Direct_no_UTF8", pc::ColourDepth::Direct, false},
                    Depth{"Colours256", pc::ColourDepth::Indexed256, true},
                    Depth{"Colours256_no_UTF8", pc::ColourDepth::Indexed256, false},
                    Depth{"Colours16", pc::ColourDepth::Indexed16, true},
                    Depth{"Colours16_no_UTF8", pc::ColourDepth::Indexed16, false},
                    Depth{"Direct_paced", pc::ColourDepth::Direct, true, true},
                    Depth{"Colours256_no_UTF8_paced", pc::ColourDepth::Indexed256, false, true}),
    [](const testing::TestParamInfo<Depth> &info) { return std::string(info.param.Name); });

}  // namespace
