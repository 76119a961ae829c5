// Makes an invalid floating-point operation (such as touching a signalling
// NaN, which fresh height blocks hold in tests) stop the test with SIGFPE.
#pragma once

#include <fenv.h>

namespace testing_support {

class InvalidOperationTrap {
 public:
  InvalidOperationTrap() {
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID);
  }
  ~InvalidOperationTrap() {
    fedisableexcept(FE_INVALID);
    feclearexcept(FE_ALL_EXCEPT);
  }
  InvalidOperationTrap(const InvalidOperationTrap &) = delete;
  InvalidOperationTrap &operator=(const InvalidOperationTrap &) = delete;
};

}  // namespace testing_support
