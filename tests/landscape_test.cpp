// Landscape names: written and read back, the bad ones refused with what is
// wrong; the golden runs' clock readings given as --landscape grow the golden
// pictures; the name read back from a screenshot's PNG text, and every way a
// file can fail to hold one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "golden/golden_runs.h"
#include "golden/golden_store.h"
#include "golden/hashes.h"
#include "launch/landscape_option.h"
#include "machine/pc_model.h"
#include "picture/landscape_name.h"

namespace {

namespace fs = std::filesystem;

TEST(LandscapeName, IsTheClockReadingWrittenAndReadBack) {
  struct Good {
    ClockReading Clock;
    const char *Name;
    const char *FileName;
  };
  // The first and third readings are the ends of the range. The last has one digit in each field,
  // so it pins the zero padding: 7, 5, 3, 1 must give 07:05:03.01.
  for (const Good &good : {Good{{0, 0, 0, 0}, "00:00:00.00", "00-00-00-00"},
                           Good{{12, 34, 56, 78}, "12:34:56.78", "12-34-56-78"},
                           Good{{23, 59, 59, 99}, "23:59:59.99", "23-59-59-99"},
                           Good{{7, 5, 3, 1}, "07:05:03.01", "07-05-03-01"}}) {
    SCOPED_TRACE(good.Name);
    EXPECT_EQ(pc::LandscapeName(good.Clock), good.Name);
    EXPECT_EQ(pc::LandscapeFileName(good.Clock), good.FileName);
    std::string error;
    const auto read = pc::ParseLandscapeName(good.Name, error);
    // Stops the test here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_TRUE(*read == good.Clock);
  }
}

TEST(LandscapeName, AnythingElseIsRefusedWithWhatIsWrong) {
  struct Bad {
    const char *Text;
    const char *Said;
  };
  constexpr const char *Shape = "HH:MM:SS.hh";
  // A well-formed text with a field out of range must be told which field; anything malformed must
  // be told the shape. Hundredths have no range case because two digits cannot exceed 99.
  // "+1:34:56.78" has the right length and separators, so only a strict digit check refuses it,
  // and "12-34-56-78" shows that the file name form is not accepted as a name.
  for (const Bad &bad :
       {Bad{"24:00:00.00", "hours"}, Bad{"99:00:00.00", "hours"}, Bad{"12:60:00.00", "minutes"},
        Bad{"12:00:60.00", "seconds"}, Bad{"", Shape}, Bad{"12:34:56", Shape},
        Bad{"12:34:56.7", Shape}, Bad{"12:34:56.789", Shape}, Bad{"1:34:56.78", Shape},
        Bad{"12.34.56.78", Shape}, Bad{"12:34:56:78", Shape}, Bad{"12-34-56-78", Shape},
        Bad{" 12:34:56.78", Shape}, Bad{"12:34:56.78 ", Shape}, Bad{"+1:34:56.78", Shape},
        Bad{"12:3a:56.78", Shape}}) {
    SCOPED_TRACE(bad.Text);
    std::string error;
    EXPECT_FALSE(pc::ParseLandscapeName(bad.Text, error).has_value());
    EXPECT_NE(error.find(bad.Said), std::string::npos) << error;
  }
}

// The golden runs that the clock seeds, by the name their table line gives,
// through the option into the machine's start clock: the golden picture and
// heights, and the machine names the landscape it grew so.
TEST(LandscapeOption, GrowsTheGoldenLandscapeOfEachGoldenClockReading) {
  const golden::Table table = golden::ReadTable(std::string(LANDFORM_GOLDEN_DIR) + "/table.txt");
  int runs = 0;
  for (const golden::GoldenCase &run : golden::GoldenCases()) {
    constexpr std::string_view Prefix = "clock-";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (run.Name.rfind(Prefix, 0) != 0) {
      continue;
    }
    const std::string name = run.Name.substr(Prefix.size());
    SCOPED_TRACE(name);
    std::string message;
    const auto clock = pc::ReadLandscapeOption(name, message);
    ASSERT_TRUE(clock.has_value()) << message;
    // Only the clock is replaced, by the one the option returned; every other input stays that of
    // the golden case, so a misread name would show up as a differing hash.
    golden::GoldenCase named = run;
    named.Clock = *clock;
    const golden::RunResults results = golden::Run(named);
    ++runs;
    for (const golden::Result result : {golden::Result::Video, golden::Result::Heights}) {
      const auto line = table.find(golden::KeyOf(run.Name, golden::NameOf(result)));
      ASSERT_NE(line, table.end());
      EXPECT_EQ(golden::Hash128(golden::BytesOf(results, result)), line->second.Hash)
          << golden::NameOf(result);
    }
    // The machine still holds the state of the run just ended, so this has to be asked before the
    // next turn of the loop runs another case.
    ASSERT_TRUE(pc::TheMachine().Landscape.has_value());
    EXPECT_EQ(pc::LandscapeName(*pc::TheMachine().Landscape), name);
  }
  // Without this count, a changed prefix or table of cases could skip every run and the test would
  // pass having checked nothing.
  EXPECT_EQ(runs, 3);
}

// PNG files made chunk by chunk.
std::string Chunk(const std::string &type, const std::string &data) {
  std::string chunk;
  for (const int shift : {24, 16, 8, 0}) {
    chunk.push_back(static_cast<char>((data.size() >> shift) & 0xFFU));
  }
  const std::string body = type + data;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size())));
  chunk += body;
  for (const int shift : {24, 16, 8, 0}) {
    chunk.push_back(static_cast<char>((crc >> shift) & 0xFFU));
  }
  return chunk;
}

const std::string Signature("\x89PNG\r\n\x1a\n", 8);
// The explicit size keeps the zero bytes, which would otherwise end the string at once. The 13
// bytes say 1 x 1 pixel, 8 bits deep, palette colour.
const std::string Header = Chunk("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x03\0\0\0", 13));
// Twelve zero bytes are no valid zlib stream, yet files holding them must be accepted: the name is
// to be found without decoding the image.
const std::string Image = Chunk("IDAT", std::string(12, '\0'));
const std::string End = Chunk("IEND", "");

std::string Text(const std::string &keyword, const std::string &text) {
  return Chunk("tEXt", keyword + std::string(1, '\0') + text);
}

class LandscapeFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so it needs this writable string, which afterwards
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "landform-landscape-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::string Write(const std::string &name, const std::string &contents) const {
    const fs::path path = directory_ / name;
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // the path is handed out. A second write to the same name replaces the first.
    std::ofstream(path, std::ios::binary) << contents;
    return path.string();
  }

  fs::path directory_;
};

TEST_F(LandscapeFile, NameIsReadFromTheLandscapeText) {
  const std::string name = "12:34:56.78";
  struct Good {
    const char *What;
    std::string Contents;
  };
  // The compressed text chunk holds a keyword, its zero byte, a compression method of 0 and no
  // data; the reader has to step over it.
  const std::string before = Signature + Header + Text("Title", "a picture") +
                             Chunk("zTXt", std::string("Comment\0\0", 9)) +
                             Text("Landscape", name) + Image + End;
  const std::string after = Signature + Header + Image + Text("Landscape", name) + End;
  const std::string longFirst = Signature + Header + Text("Comment", std::string(10000, 'x')) +
                                Text("Landscape", name) + Image + End;
  for (const Good &good : {Good{"among other texts", before}, Good{"after the image", after},
                           Good{"after a long text", longFirst}}) {
    SCOPED_TRACE(good.What);
    std::string message;
    const auto clock = pc::ReadLandscapeOption(Write("shot.png", good.Contents), message);
    ASSERT_TRUE(clock.has_value()) << message;
    EXPECT_EQ(pc::LandscapeName(*clock), name);
  }
}

TEST_F(LandscapeFile, ThatHoldsNoNameIsRefusedWithWhy) {
  struct Bad {
    const char *What;
    std::string Contents;
    std::string Said;
  };
  std::string badCrc = Signature + Header + Text("Landscape", "12:34:56.78") + Image + End;
  badCrc[Signature.size() + Header.size() + 12] ^= 1;  // a byte of the keyword
  const std::string whole = Signature + Header + Text("Landscape", "12:34:56.78") + Image + End;
  std::string badHeader = whole;
  badHeader[Signature.size() + 8 + 3] ^= 1;  // a byte of the width
  const Bad cases[] = {
      {"a header that fails its check", badHeader, "header fails its check"},
      {"no header first", Signature + Text("Landscape", "12:34:56.78") + Header + End,
       "does not begin with its header"},
      {"no landscape text", Signature + Header + Text("Title", "12:34:56.78") + Image + End,
       "holds no Landscape text"},
      {"a keyword that only begins so",
       Signature + Header + Text("Landscapes", "12:34:56.78") + End, "holds no Landscape text"},
      {"text that is no name", Signature + Header + Text("Landscape", "noon") + End,
       "is no landscape's name ('noon')"},
      {"a name out of range", Signature + Header + Text("Landscape", "24:00:00.00") + End, "hours"},
      {"a control character in the text", Signature + Header + Text("Landscape", "\x1b[2J") + End,
       "('\\x1b[2J')"},
      {"an 8-bit control in the text",
       Signature + Header +
           Text("Landscape",
                "\x9b"
                "2J") +
           End,
       "('\\x9b2J')"},
      {"a long text", Signature + Header + Text("Landscape", std::string(500, 'x')) + End,
       "('" + std::string(40, 'x') + "...')"},
      {"a text that fails its check", badCrc, "damaged"},
      {"cut off in its text", whole.substr(0, Signature.size() + Header.size() + 20), "damaged"},
      {"cut off before its end", Signature + Header + Image, "damaged"},
      {"a signature only", Signature, "damaged"},
      {"no PNG", "GIF89a and some more bytes", "not a PNG file"},
      {"empty", "", "not a PNG file"},
      {"text that merely says it is a PNG", "\x89PNG but not really", "not a PNG file"},
  };
  for (const Bad &bad : cases) {
    SCOPED_TRACE(bad.What);
    std::string message;
    EXPECT_FALSE(pc::ReadLandscapeOption(Write("shot.png", bad.Contents), message).has_value());
    EXPECT_NE(message.find(bad.Said), std::string::npos) << message;
  }
}

// A name from the command line reaches the terminal escaped as every text
// from outside is: 8-bit controls (CSI as 0x9B) included.
TEST(LandscapeOption, ShowsTheNameGivenEscaped) {
  std::string message;
  EXPECT_FALSE(pc::ReadLandscapeOption("x\x9b"
                                       "2J\x9bH\x1b[31;7mX.png",
                                       message)
                   .has_value());
  EXPECT_NE(message.find("'x\\x9b2J\\x9bH\\x1b[31;7mX.png'"), std::string::npos) << message;
}

}  // namespace

// Every character of a name checked, the last as well: each place of a good
// name with the characters just outside its range (the digit's '/' and ':',
// the separator's neighbours) is refused.
TEST(LandscapeName, EveryPlaceIsCheckedToTheLast) {
  const std::string good = "12:34:56.78";
  for (std::size_t place = 0; place < good.size(); ++place) {
    const bool digit = good[place] >= '0' && good[place] <= '9';
    const std::string wrong = digit ? std::string("/:a ") : std::string("0;-/9");
    for (const char character : wrong) {
      if (character == good[place]) {
        continue;
      }
      std::string name = good;
      name[place] = character;
      SCOPED_TRACE(name);
      std::string error;
      EXPECT_FALSE(pc::ParseLandscapeName(name, error).has_value());
      EXPECT_FALSE(error.empty());
    }
  }
}

// --landscape NAME, --landscape=NAME, and the arguments that only look so.
TEST(LandscapeOption, TakesItsOwnArgumentsOnly) {
  struct Arguments {
    std::vector<std::string> Argv;
    bool Taken;
    int Next;  // where i is left: at the option's last argument
  };
  for (const Arguments &c : {Arguments{{"landform", "--landscape", "12:34:56.78"}, true, 2},
                             Arguments{{"landform", "--landscape=12:34:56.78", "x"}, true, 1},
                             Arguments{{"landform", "--landscapes"}, false, 1},
                             Arguments{{"landform", "--landscapes=12:34:56.78"}, false, 1},
                             Arguments{{"landform", "--landscapes", "12:34:56.78"}, false, 1},
                             Arguments{{"landform", "--landscap=12:34:56.78"}, false, 1},
                             Arguments{{"landform", "-landscape=12:34:56.78"}, false, 1}}) {
    SCOPED_TRACE(c.Argv[1]);
    std::vector<char *> argv;
    for (const std::string &argument : c.Argv) {
      argv.push_back(const_cast<char *>(argument.c_str()));
    }
    int i = 1;
    std::optional<ClockReading> landscape;
    EXPECT_EQ(pc::TakeLandscapeOption(static_cast<int>(argv.size()), argv.data(), i, landscape),
              c.Taken);
    EXPECT_EQ(i, c.Next);
    EXPECT_EQ(landscape.has_value(), c.Taken);
  }
}

// A value missing or naming nothing ends the run with exit code 2 and what
// is wrong; --landscape as the last argument reads nothing past the
// arguments (they are not ended by a null here, so a read past them shows
// under AddressSanitizer).
TEST(LandscapeOptionDeathTest, WithoutAGoodValueEndsWithCode2) {
  if (std::getenv("LANDFORM_EMULATED") != nullptr) {
    GTEST_SKIP() << "under an emulator the child a death test forks can spin for ever";
  }
  struct Arguments {
    std::vector<std::string> Argv;
    const char *Said;
  };
  for (const Arguments &c :
       {Arguments{{"landform", "--landscape"}, "needs a landscape's name"},
        Arguments{{"landform", "--terminal", "--landscape"}, "needs a landscape's name"},
        Arguments{{"landform", "--landscape="}, "needs a landscape's name"},
        Arguments{{"landform", "--landscape", "12:34:56.7/"}, "12:34:56.7/"},
        Arguments{{"landform", "--landscape=25:00:00.00"}, "hours"}}) {
    SCOPED_TRACE(c.Argv.back());
    std::vector<std::string> arguments = c.Argv;
    const int argc = static_cast<int>(arguments.size());
    const std::unique_ptr<char *[]> argv(new char *[arguments.size()]);
    for (std::size_t at = 0; at < arguments.size(); ++at) {
      argv[at] = arguments[at].data();
    }
    int i = argc - 1;
    if (c.Argv.back().rfind("--landscape", 0) != 0) {
      i = argc - 2;
    }
    std::optional<ClockReading> landscape;
    EXPECT_EXIT(pc::TakeLandscapeOption(argc, argv.get(), i, landscape), testing::ExitedWithCode(2),
                c.Said);
  }
}

// What is no regular file is refused at once: a FIFO that no one writes to
// (opening it to read would wait for a writer for ever), a directory, a device.
TEST_F(LandscapeFile, ThatIsNoRegularFileIsRefusedAtOnce) {
  if (std::getenv("LANDFORM_EMULATED") != nullptr) {
    GTEST_SKIP() << "under an emulator the child a death test forks can spin for ever";
  }
  const std::string fifo = (directory_ / "shot.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (directory_ / "folder.png").string();
  fs::create_directory(folder);
  for (const auto &[path, said] :
       {std::pair{fifo, "not a regular file"}, std::pair{folder, "directory"},
        std::pair{std::string("/dev/null"), "not a regular file"}}) {
    SCOPED_TRACE(path);
    // In a child that a hang would not keep: it has ten seconds.
    EXPECT_EXIT(
        {
          alarm(10);
          std::string message;
          const bool refused = !pc::ReadLandscapeOption(path, message).has_value();
          std::fprintf(stderr, "%s\n", message.c_str());
          std::exit(refused ? 0 : 1);
        },
        testing::ExitedWithCode(0), said);
  }
}
