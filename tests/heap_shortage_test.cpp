// The machine's heap in a process short of memory: it takes what it can get.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "machine/pc_model.h"

namespace {

// The process's address space now, in bytes.
[[maybe_unused]] std::size_t AddressSpace() {
  std::FILE *statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm != nullptr) {
    if (std::fscanf(statm, "%lu", &pages) != 1) {
      pages = 0;
    }
    std::fclose(statm);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(HeapShortage, TakesWhatCanBeHadBelowTheFullSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow memory defeats an address-space limit";
#else
  if (std::getenv("LANDFORM_EMULATED") != nullptr) {
    GTEST_SKIP() << "an emulator's own reservations defeat an address-space limit";
  }
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Room for about 300 KB more: the 640 KB heap cannot be had whole.
    const rlimit limit{AddressSpace() + 300 * 1024, AddressSpace() + 300 * 1024};
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(2);
    }
    pc::Heap heap;
    const bool gotSome = heap.Take(64000) != nullptr;
    const bool notAll = heap.Take(pc::ConventionalMemory - 64000) == nullptr;
    _exit(gotSome && notAll ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
