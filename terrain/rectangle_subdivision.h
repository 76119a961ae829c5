// The rectangle subdivision that SubdivideRect runs, written once for
// whatever watches it: a watcher hears of every call as it is entered and
// left, and of every dividing line laid. The program's watcher, Unwatched,
// does nothing and costs nothing; a test can count with one of its own.
#pragma once

#include <cstdint>

#include "core_services.h"
#include "line_displacement.h"

struct Unwatched {
  static void Enter() {}
  static void Leave() {}
  static void Line() {}
};

namespace subdivision {

template <typename Watcher>
struct Nesting {
  Nesting() { Watcher::Enter(); }
  ~Nesting() { Watcher::Leave(); }
  Nesting(const Nesting &) = delete;
  Nesting &operator=(const Nesting &) = delete;
};

template <typename Watcher>
void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);

// A call of the subdivision on a rectangle with no point inside does nothing
// but ask whether a key waits: it is done here, without the call.
template <typename Watcher>
void Visit(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x2 - x1 < 2 || y2 - y1 < 2) {
    const Nesting<Watcher> call;
    KeyWaiting();
    return;
  }
  Subdivide<Watcher>(x1, y1, x2, y2);
}

// SubdivideRect's procedure. Flattened: the key check and the filling of each
// dividing line are inlined into it.
template <typename Watcher>
[[gnu::flatten]] void Subdivide(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                std::int16_t y2) {
  const Nesting<Watcher> call;
  if (KeyWaiting()) {
    return;
  }
  if (x2 - x1 < 2 || y2 - y1 < 2) {
    return;
  }
  Watcher::Line();
  if (x2 - x1 > y2 - y1) {
    const auto xm = static_cast<std::int16_t>((x1 + x2 + 1) / 2);
    DisplaceColumn(y1, y2, xm);
    Visit<Watcher>(x1, y1, xm, y2);
    Visit<Watcher>(xm, y1, x2, y2);
  } else {
    const auto ym = static_cast<std::int16_t>((y1 + y2 + 1) / 2);
    DisplaceRow(x1, x2, ym);
    Visit<Watcher>(x1, y1, x2, ym);
    Visit<Watcher>(x1, ym, x2, y2);
  }
}

}  // namespace subdivision
