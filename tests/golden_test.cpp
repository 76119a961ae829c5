// Golden runs: whole runs with fixed inputs must leave exactly the picture,
// heights, shades and palette in the golden table, and 300 clock readings
// run end to end must give its one combined hash. A failure names the first
// differing point, with the value expected there and the one got.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "fp_traps.h"
#include "golden/first_difference.h"
#include "golden/golden_runs.h"
#include "golden/golden_store.h"
#include "golden/hashes.h"

namespace golden {
// Test names and messages show a run by its name.
void PrintTo(const GoldenCase &run, std::ostream *out) { *out << run.Name; }
}  // namespace golden

namespace {

const std::string Directory = LANDFORM_GOLDEN_DIR;

const golden::Table &TheTable() {
  static const golden::Table table = golden::ReadTable(Directory + "/table.txt");
  return table;
}

// What the values file keeps for a table line, read only once a hash differs.
// Empty, with the reason in trouble, when it has nothing that fits the line.
const std::vector<std::uint8_t> &Kept(const std::string &key, const std::string &part,
                                      const std::string &tableHash, std::string &trouble) {
  static const golden::Values values = golden::ReadValues(Directory + "/values.xz");
  static const std::vector<std::uint8_t> none;
  const auto hash = values.find(key + " hash");
  const auto found = values.find(key + " " + part);
  if (hash == values.end() || found == values.end()) {
    trouble = "the values file keeps nothing for " + key;
    return none;
  }
  if (std::string(hash->second.begin(), hash->second.end()) != tableHash) {
    trouble = "the values file was made with another table";
    return none;
  }
  return found->second;
}

std::string Describe(golden::Result result, const std::string &key, const std::string &tableHash,
                     const std::vector<std::uint8_t> &got) {
  std::string trouble;
  golden::RowKeeping kept{Kept(key, "first-rows", tableHash, trouble),
                          Kept(key, "row-hashes", tableHash, trouble),
                          Kept(key, "row-sums", tableHash, trouble)};
  if (!trouble.empty()) {
    return trouble;
  }
  const std::string where = golden::FirstDifference(result, kept, got);
  return where.empty() ? "every row hashes as expected, the whole does not" : where;
}

class GoldenRunTest : public ::testing::TestWithParam<golden::GoldenCase> {};

TEST_P(GoldenRunTest, LeavesExactlyTheExpectedPictureHeightsShadesAndPalette) {
  const golden::GoldenCase &run = GetParam();
  golden::RunResults results;
  {
    const testing_support::InvalidOperationTrap trap;  // no unmade point is read
    results = golden::Run(run);
  }
  EXPECT_EQ(results.ExitCode, 0);
  for (const golden::Result result : golden::AllResults) {
    const std::string key = golden::KeyOf(run.Name, golden::NameOf(result));
    const auto line = TheTable().find(key);
    if (line == TheTable().end()) {
      ADD_FAILURE() << "the golden table has no line for " << key;
      continue;
    }
    const std::vector<std::uint8_t> got = golden::BytesOf(results, result);
    const std::string hash = golden::Hash128(got);
    if (hash != line->second.Hash) {
      ADD_FAILURE() << key << ": " << Describe(result, key, line->second.Hash, got)
                    << "\n  expected " << line->second.Hash << "  " << line->second.Figure
                    << "\n  got      " << hash << "  " << golden::FigureOf(results, result);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GoldenRunTest, ::testing::ValuesIn(golden::GoldenCases()),
                         [](const ::testing::TestParamInfo<golden::GoldenCase> &info) {
                           std::string name;
                           for (const char c : info.param.Name) {
                             name.push_back(std::isalnum(static_cast<unsigned char>(c)) != 0 ? c
                                                                                             : '_');
                           }
                           return name;
                         });

TEST(ManySeeds, ThreeHundredClockReadingsGiveTheExpectedPicturesAndHeights) {
  const golden::ManySeedsOutcome outcome = golden::RunManySeeds();
  ASSERT_EQ(outcome.Failure, "");
  const std::string key = golden::KeyOf("many-seeds", "runs");
  const auto line = TheTable().find(key);
  ASSERT_NE(line, TheTable().end()) << "the golden table has no line for " << key;
  if (outcome.CombinedHash == line->second.Hash) {
    return;
  }
  // Name the readings whose landscapes changed.
  std::string trouble;
  const std::vector<std::uint8_t> &kept = Kept(key, "run-hashes", line->second.Hash, trouble);
  if (trouble.empty()) {
    const std::vector<ClockReading> clocks = golden::ManySeedsClocks();
    const std::size_t digits = golden::RunHashDigits;
    std::string changed;
    std::size_t count = 0;
    for (std::size_t i = 0; i < outcome.RunHashes.size() && kept.size() >= digits * (i + 1); ++i) {
      const std::string want(kept.begin() + static_cast<std::ptrdiff_t>(digits * i),
                             kept.begin() + static_cast<std::ptrdiff_t>(digits * (i + 1)));
      if (outcome.RunHashes[i].compare(0, digits, want) != 0 && count++ < 10) {
        changed += ' ';
        changed += golden::ClockText(clocks[i]);
      }
    }
    trouble = std::to_string(count) + " of " + std::to_string(outcome.RunHashes.size()) +
              " landscapes changed, the first at" + changed;
  }
  ADD_FAILURE() << key << ": " << trouble << "\n  expected " << line->second.Hash << "  "
                << line->second.Figure << "\n  got      " << outcome.CombinedHash << "  "
                << outcome.Figure;
}

}  // namespace
