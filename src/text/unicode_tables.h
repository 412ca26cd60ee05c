#pragma once

#include <cstddef>
#include <cstdint>

// The Unicode tables behind case folding, lower-casing, white space and the format characters,
// generated into unicode_tables.inc by tools/gen_unicode_tables.py. For text/case.cc,
// text/space.cc and text/printable.cc.

namespace text::unicode_tables {

// The codes lo, lo+stride, ..., hi (all of them when stride is 1, every other one when it is
// 2) map to the code plus delta. Runs are sorted and do not overlap.
struct CaseRun {
  uint32_t lo;
  uint32_t hi;
  int32_t delta;
  uint32_t stride;
};

// The codes lo to hi. Ranges are sorted and do not overlap.
struct CodeRange {
  uint32_t lo;
  uint32_t hi;
};

#include "text/unicode_tables.inc"

// Whether one of the ranges holds `c`.
template <size_t N>
constexpr bool inRanges(const CodeRange (&ranges)[N], char32_t c) {
  for (const CodeRange& r : ranges) {
    if (c < r.lo) return false;
    if (c <= r.hi) return true;
  }
  return false;
}

// Maps `c` by the run that holds it, or returns it unchanged.
template <size_t N>
constexpr char32_t mapByRuns(const CaseRun (&runs)[N], char32_t c) {
  size_t lo = 0, hi = N;  // find the last run with runs[i].lo <= c
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (runs[mid].lo <= c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == 0) return c;
  const CaseRun& r = runs[lo - 1];
  if (c > r.hi || (c - r.lo) % r.stride != 0) return c;
  return static_cast<char32_t>(static_cast<int64_t>(c) + r.delta);
}

}  // namespace text::unicode_tables
