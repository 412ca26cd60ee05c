// How fast two tracks compare: the live watcher compares every poll's deck track with the last,
// the waiting and up to ten recent tracks. The comparison must not allocate.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "music/track.h"
#include "text/case.h"

// Counts every allocation, so that a benchmark can show that it made none. GCC takes the free()
// in the replaced operator delete for a mismatch with the operator new it cannot see as ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using music::Track;

void run(benchmark::State& state, const Track& a, const Track& b, bool want) {
  const long before = allocations.load();
  for (auto _ : state) {
    bool same = a.same(b);
    benchmark::DoNotOptimize(same);
    if (same != want) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  const long allocated = allocations.load() - before;
  state.counters["allocs"] = static_cast<double>(allocated);
  if (allocated != 0) state.SkipWithError("the comparison allocated");
}

// Titles of 40 bytes.
const Track kTitle{"Dancing Queen (Extended Club Mix) - 2024", "ABBA", text::Time{}};
const Track kTitleCopy{"Dancing Queen (Extended Club Mix) - 2024", "ABBA", text::Time{}};
const Track kTitleUpper{"DANCING QUEEN (EXTENDED CLUB MIX) - 2024", "abba", text::Time{}};
const Track kOther{"Waterloo (Extended Club Mix) - 2024 Edit", "ABBA", text::Time{}};
const Track kAccented{"\xC3\x89t\xC3\xA9 \xC3\xA0 Caf\xC3\xA9s (Extended Club Mix) 2024",
                      "\xC3\x89lodie", text::Time{}};
const Track kAccentedUpper{"\xC3\x89T\xC3\x89 \xC3\x80 CAF\xC3\x89S (EXTENDED CLUB MIX) 2024",
                           "\xC3\xA9LODIE", text::Time{}};

void BM_SameEqual(benchmark::State& state) { run(state, kTitle, kTitleCopy, true); }
void BM_SameDiffersEarly(benchmark::State& state) { run(state, kTitle, kOther, false); }
void BM_SameCaseOnly(benchmark::State& state) { run(state, kTitle, kTitleUpper, true); }
void BM_SameCaseOnlyAccented(benchmark::State& state) {
  run(state, kAccented, kAccentedUpper, true);
}

BENCHMARK(BM_SameEqual);
BENCHMARK(BM_SameDiffersEarly);
BENCHMARK(BM_SameCaseOnly);
BENCHMARK(BM_SameCaseOnlyAccented);

}  // namespace

BENCHMARK_MAIN();
