// Writes the golden table and the file of expected values from the program as
// it is now. Run through tools/golden-table, never to make a failing test
// pass: a change of picture is a change of behaviour. With --check it writes
// nothing and fails unless the files hold exactly what it would write.
#include <cstdio>
#include <exception>
#include <string>

#include "first_difference.h"
#include "golden_runs.h"
#include "golden_store.h"
#include "hashes.h"

namespace {

// Each line begins with '#', which ReadTable skips. The source must therefore be a single line, or
// its remainder would be read as a table line.
std::string Header(const std::string &source) {
  return "# Golden runs of Landform on the scripted screen: for each run with a fixed input,\n"
         "# the hash of what it leaves (video memory as it waits for its key, every height\n"
         "# as a bit pattern, every shade, the 768 palette components) and a figure to read.\n"
         "# The many-seeds line combines the pictures and heights of 300 clock readings.\n"
         "# Made by tools/golden-table from " +
         source +
         ".\n"
         "# A change in this file is a change of what Landform draws, stores or reads.\n"
         "# run result hash figure\n";
}

}  // namespace

// Runs every case and the many seeds, gathers lines and values in memory, and compares them with
// the old table before it writes or checks. Nothing is written unless all runs succeeded. Returns
// 0 when done or matching, 1 on a failed run, a mismatch or an exception, and 2 on wrong usage.
int main(int argc, char **argv) {
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SOURCE_DESCRIPTION\n       %s --check DIR\n",
                 argv[0], argv[0]);
    return 2;
  }
  // The directory comes second after --check, but first when writing, where argv[2] describes the
  // source.
  const std::string directory = argv[check ? 2 : 1];
  try {
    golden::Table old;
    try {
      // If this throws, old stays empty and every line below counts as new. A malformed table ends
      // up the same way as an absent one.
      old = golden::ReadTable(directory + "/table.txt");
    } catch (const std::exception &) {
      // No table yet.
    }
    std::vector<std::pair<std::string, golden::TableEntry>> lines;
    golden::Values values;
    for (const golden::GoldenCase &run : golden::GoldenCases()) {
      const golden::RunResults results = golden::Run(run);
      if (results.ExitCode != 0) {
        std::fprintf(stderr, "%s ended with exit code %d\n", run.Name.c_str(), results.ExitCode);
        return 1;
      }
      for (const golden::Result result : golden::AllResults) {
        const std::string key = golden::KeyOf(run.Name, golden::NameOf(result));
        const std::vector<std::uint8_t> bytes = golden::BytesOf(results, result);
        const std::string hash = golden::Hash128(bytes);
        lines.push_back({key, {hash, golden::FigureOf(results, result)}});
        golden::RowKeeping kept = golden::Keep(result, bytes);
        // Four entries for each run and result, such as "stream-even video hash". The hash stands
        // here as well as in the table, which ties the two files together.
        values[key + " hash"].assign(hash.begin(), hash.end());
        values[key + " first-rows"] = std::move(kept.FirstRows);
        values[key + " row-hashes"] = std::move(kept.RowHashes);
        values[key + " row-sums"] = std::move(kept.RowSums);
      }
    }
    const golden::ManySeedsOutcome seeds = golden::RunManySeeds();
    if (!seeds.Failure.empty()) {
      std::fprintf(stderr, "many seeds: %s\n", seeds.Failure.c_str());
      return 1;
    }
    const std::string seedsKey = golden::KeyOf("many-seeds", "runs");
    lines.push_back({seedsKey, {seeds.CombinedHash, seeds.Figure}});
    // The start of each run's hash, to name the readings whose landscapes change.
    std::string runHashes;
    for (const std::string &hash : seeds.RunHashes) {
      // Fixed-length pieces without separators: reading i starts at character 8 * i, so 300
      // readings take 2400. A missing run would shift those after it, but then Failure has already
      // ended the program.
      runHashes += hash.substr(0, golden::RunHashDigits);
    }
    values[seedsKey + " hash"].assign(seeds.CombinedHash.begin(), seeds.CombinedHash.end());
    values[seedsKey + " run-hashes"].assign(runHashes.begin(), runHashes.end());

    int changed = 0;
    for (const auto &[key, entry] : lines) {
      const auto was = old.find(key);
      // Only hashes count here; a figure that alone has changed is noticed under --check.
      if (was == old.end() || was->second.Hash != entry.Hash) {
        std::printf("%s %s\n", was == old.end() ? "new:    " : "CHANGED:", key.c_str());
        ++changed;
      }
    }
    if (check) {
      // The loop above looks only at keys made now, so a key left over in the old table shows up
      // just in the count. If one key is replaced by another the counts agree, but the new key was
      // counted above.
      if (lines.size() != old.size()) {
        std::printf("the table has %zu lines, %zu expected\n", old.size(), lines.size());
        ++changed;
      }
      for (const auto &[key, entry] : lines) {
        const auto was = old.find(key);
        // Keys absent from the old table are passed over, having been counted as new already.
        if (was != old.end() && was->second.Figure != entry.Figure) {
          std::printf("figure differs: %s\n", key.c_str());
          ++changed;
        }
      }
      // Compares the unpacked contents, so a different packing of the same values passes. An
      // unreadable file throws and ends in the handler below with 1.
      if (golden::ReadValues(directory + "/values.xz") != values) {
        std::printf("the values file differs from the one the table needs\n");
        ++changed;
      }
      std::printf("%s\n", changed == 0 ? "the golden table and values are as the program makes them"
                                       : "the golden files are not as the program makes them");
      return changed == 0 ? 0 : 1;
    }
    // The table goes first: if writing the values then fails, the new table is already in place
    // beside the old values.
    golden::WriteTable(directory + "/table.txt", Header(argv[2]), lines);
    golden::WriteValues(directory + "/values.xz", values);
    std::printf("%zu lines written, %d new or changed\n", lines.size(), changed);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
