// Makes an invalid floating-point operation (such as touching a signalling
// NaN, which fresh height blocks hold in tests) stop the test with SIGFPE,
// where the machine can trap: feenableexcept fails on some (riscv64, and
// aarch64 under qemu), and there the guard guards nothing.
#pragma once

#include <fenv.h>

namespace testing_support {

class InvalidOperationTrap {
 public:
  InvalidOperationTrap() {
    feclearexcept(FE_ALL_EXCEPT);
    armed_ = feenableexcept(FE_INVALID) != -1;
  }
  ~InvalidOperationTrap() {
    if (armed_) {
      fedisableexcept(FE_INVALID);
    }
    feclearexcept(FE_ALL_EXCEPT);
  }
  InvalidOperationTrap(const InvalidOperationTrap &) = delete;
  InvalidOperationTrap &operator=(const InvalidOperationTrap &) = delete;

  // Whether an invalid operation now traps.
  [[nodiscard]] bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
};

}  // namespace testing_support
