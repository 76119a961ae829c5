// The portable 128-bit integer, which the extended type uses where the
// compiler has none: against the compiler's own where it has one, and
// everywhere against results worked out by hand.
#include "wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using wide::Portable;

TEST(PortableWideInteger, CarriesBorrowsAndShiftsAcrossTheHalves) {
  constexpr std::uint64_t Ones = ~0ULL;
  EXPECT_EQ(Portable(Ones) + 1, Portable(1, 0));
  EXPECT_EQ(Portable(1, 0) - 1, Portable(Ones));
  EXPECT_EQ(Portable(0) - 1, Portable(Ones, Ones));  // modulo 2^128
  EXPECT_EQ(Portable(Ones) * Ones, Portable(Ones - 1, 1));
  EXPECT_EQ(Portable(1) << 127U, Portable(1ULL << 63U, 0));
  EXPECT_EQ(Portable(1ULL << 63U, 0) >> 127U, Portable(1));
  EXPECT_EQ(Portable(0x12, 0x3400000000000000ULL) >> 56U, Portable(0x1234));
  EXPECT_EQ(Portable(1, 0) / 3, Portable(0x5555555555555555ULL));
  EXPECT_EQ(Portable(1, 0) % 3, Portable(1));
  EXPECT_EQ(Portable(5) / Portable(7), Portable(0));
  EXPECT_LT(Portable(0, Ones), Portable(1, 0));
  EXPECT_EQ(static_cast<std::uint64_t>(Portable(7, 9)), 9U);
  EXPECT_EQ(static_cast<double>(Portable(1, 0)), 0x1p64);
}

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 Native;

Native ToNative(const Portable &p) { return static_cast<Native>(p.High()) << 64U | p.Low(); }

TEST(PortableWideInteger, GivesTheCompilersResultsForEveryOperation) {
  std::mt19937_64 random(17);
  // Numbers of every length, as the extended type's products, quotients and
  // roots make them, with runs of ones and zeros that carries run through.
  const auto number = [&random]() {
    const Native value = static_cast<Native>(random()) << 64U | random();
    const unsigned length = static_cast<unsigned>(random() % 129);
    Native n = length == 0 ? 0 : value >> (128 - length);
    if (random() % 4 == 0) {
      n |= (static_cast<Native>(1) << static_cast<unsigned>(random() % 128)) - 1;
    }
    return n;
  };
  for (int i = 0; i < 200000; ++i) {
    const Native a = number();
    const Native b = number();
    const unsigned places = static_cast<unsigned>(random() % 128);
    const Portable pa(static_cast<std::uint64_t>(a >> 64U), static_cast<std::uint64_t>(a));
    const Portable pb(static_cast<std::uint64_t>(b >> 64U), static_cast<std::uint64_t>(b));
    ASSERT_EQ(ToNative(pa + pb), a + b);
    ASSERT_EQ(ToNative(pa - pb), a - b);
    ASSERT_EQ(ToNative(pa * pb), a * b);
    ASSERT_EQ(ToNative(pa & pb), a & b);
    ASSERT_EQ(ToNative(pa | pb), a | b);
    ASSERT_EQ(ToNative(pa << places), a << places);
    ASSERT_EQ(ToNative(pa >> places), a >> places);
    ASSERT_EQ(pa < pb, a < b);
    ASSERT_EQ(pa == pb, a == b);
    if (b != 0) {
      ASSERT_EQ(ToNative(pa / pb), a / b);
      ASSERT_EQ(ToNative(pa % pb), a % b);
    }
  }
}

#endif

}  // namespace
