"""Whether a picture of 320 x 200 pixels is shown scaled crisply: each
line of the screen's area (row or column) shows one line of the picture, or
a blend of two neighbours, as nearest-neighbour scaling to a whole multiple
and then one smooth step to the size give, never smoothed all the way from
320 x 200 nor unevenly. One checker for every screen that scales it: the
window and the web page."""

WIDTH, HEIGHT = 320, 200


def _fit(shown, first, second):
    """The weight w that makes shown (RGB tuples) first + w (second - first)
    best, and the largest error left in one component."""
    num = den = 0
    for s, a, b in zip(shown, first, second):
        for k in range(3):
            num += (s[k] - a[k]) * (b[k] - a[k])
            den += (b[k] - a[k]) ** 2
    weight = min(1.0, max(0.0, num / den)) if den else 0.0
    error = max((abs(s[k] - (a[k] + weight * (b[k] - a[k]))) for s, a, b in
                 zip(shown, first, second) for k in range(3)), default=0)
    return weight, error


def _evenly(lines, picture, size, what, multiple):
    """lines: for each window line (row or column) of the picture's area, its
    samples at the centres of the picture's pixels across it; picture: the
    picture's lines. None when each window line shows one picture line or
    blends two neighbours, no more than two window lines in a row blend,
    every picture line covers size / count window lines to within 0.3, and
    shows alone on at least multiple - 1 of them (the whole multiple it was
    enlarged by before the smooth step: smoothing all the way from 320 x 200
    leaves one); else what is wrong."""
    count = len(picture)
    coverage = [0.0] * count
    alone = [0] * count  # the window lines that show it unblended
    blended_run = 0
    for y, shown in enumerate(lines):
        estimate = (y + 0.5) * count / size - 0.5
        best = None
        for first in sorted(range(max(0, int(estimate) - 1), min(count, int(estimate) + 2)),
                            key=lambda j: abs(j - estimate)):
            second = min(first + 1, count - 1)
            weight, error = _fit(shown, picture[first], picture[second])
            if best is None or error < best[0] - 1:
                best = (error, first, second, weight)
        error, first, second, weight = best
        if error > 3:
            return f"window {what} {y} is no blend of two neighbouring picture {what}s " \
                   f"(off by {error:.0f})"
        coverage[first] += 1 - weight
        coverage[second] += weight
        if weight <= 0.03:
            alone[first] += 1
        elif weight >= 0.97:
            alone[second] += 1
        blended_run = blended_run + 1 if 0.03 < weight < 0.97 else 0
        if blended_run > 2:
            return f"window {what}s {y - 2}..{y} are all blends: the picture is blurred"

    def distinct(a, b):
        return sum(abs(x[k] - z[k]) for x, z in zip(a, b) for k in range(3)) > 300

    ideal = size / count
    for j in range(1, count - 1):
        if not (distinct(picture[j], picture[j - 1]) and distinct(picture[j], picture[j + 1])):
            continue
        if abs(coverage[j] - ideal) > 0.3:
            return f"picture {what} {j} covers {coverage[j]:.2f} window {what}s, not {ideal:.2f}"
        if alone[j] < multiple - 1:
            return f"picture {what} {j} shows unblended on {alone[j]} window {what}s, not " \
                   f"{multiple - 1} or more: smoothed, not enlarged {multiple} times first"
    return None


def scaled_evenly(rows, left, top, width, height, saved):
    """None when the window area shows the saved picture (rows of RGB bytes)
    crisply and evenly in both directions (see _evenly), else what is
    wrong."""
    def pixel(row, x):
        return tuple(row[3 * x:3 * x + 3])

    columns_at = [left + (2 * x + 1) * width // 640 for x in range(WIDTH)]
    rows_at = [top + (2 * y + 1) * height // 400 for y in range(HEIGHT)]
    picture_rows = [[pixel(row, x) for x in range(WIDTH)] for row in saved]
    window_rows = [[pixel(rows[top + y], x) for x in columns_at] for y in range(height)]
    multiple = max(1, min(width // WIDTH, height // HEIGHT))
    problem = _evenly(window_rows, picture_rows, height, "row", multiple)
    if problem:
        return problem
    picture_columns = [[picture_rows[y][x] for y in range(HEIGHT)] for x in range(WIDTH)]
    window_columns = [[pixel(rows[y], left + x) for y in rows_at] for x in range(width)]
    return _evenly(window_columns, picture_columns, width, "column", multiple)
