// What the tests' process (linked as the program is) does with floats: the
// same on every machine and build, whatever flags the build was given.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

TEST(FloatEnvironment, SubnormalFloatsSurviveInThisProcess) {
  // Nothing flushes a subnormal result or operand to zero (crtfastmath.o
  // would, for the whole process, on x86 and Arm alike).
  volatile float tiny = 0x1p-140F;
  volatile float half = 0.5F;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny * half), 0x00000100U);  // 2^-141
  EXPECT_EQ(std::bit_cast<std::uint32_t>(tiny * half / half),
            std::bit_cast<std::uint32_t>(0x1p-140F));
  volatile float least = 0x1p-149F;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(least + least), 2U);
}

TEST(FloatEnvironment, ProductsAndSumsAreRoundedApart) {
  // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60 rounds to 1: fused with the sum it would not.
  volatile double a = 1 + 0x1p-30;
  volatile double b = 1 - 0x1p-30;
  volatile double c = -1;
  EXPECT_EQ(a * b + c, 0.0);
}

}  // namespace
