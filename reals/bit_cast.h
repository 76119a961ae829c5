// A value's bits read as another type of the same size. std::bit_cast where
// the standard library has it; the web build's lacks it, and there the
// compiler's built-in that std::bit_cast is made of does the same.
#pragma once

#include <bit>

template <typename To, typename From>
constexpr To BitCast(const From &from) noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}
