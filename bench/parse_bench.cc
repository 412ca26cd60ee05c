// Speed and memory of parseHistory on generated playlists shaped like real VirtualDJ history:
// one night of 500 entries, 10 and 100 nights in one file, and one line of a megabyte.
//
//   tools/build.sh linux h4-rel --target parse_bench && build/h4-rel/bench/parse_bench
//
// With PARSE_BENCH_WRITE=<file> set, the 100-night playlist is also written there, so that
// other tools (grep -c) can be timed on the same bytes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "history/playlist_test_support.h"
#include "playlists.h"

namespace {

// Heap bytes in use and their peak, counted by the replaced global operator new below.
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

void* counted(size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  size_t now = gInUse += size;
  size_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + 16;
}

void uncounted(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - 16;
  gInUse -= *static_cast<size_t*>(block);
  std::free(block);
}

// The heap the entries themselves hold.
size_t entryBytes(const std::vector<music::Track>& entries) {
  size_t bytes = entries.capacity() * sizeof(music::Track);
  for (const auto& t : entries) {
    if (t.Title.capacity() > 15) bytes += t.Title.capacity() + 1;
    if (t.Artist.capacity() > 15) bytes += t.Artist.capacity() + 1;
  }
  return bytes;
}

void run(benchmark::State& state, const std::string& text) {
  const text::Time day = text::Time::fromUnix(1571616000);
  size_t count = 0;
  for (auto _ : state) {
    auto entries = history::parseHistory(text, day, platform::systemTimeZone());
    count = entries.size();
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  // One more parse to measure the heap it takes beyond the input.
  const size_t before = gInUse.load();
  gPeak = before;
  auto entries = history::parseHistory(text, day, platform::systemTimeZone());
  state.counters["entries"] = static_cast<double>(count);
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["peak_heap"] = static_cast<double>(gPeak.load() - before);
  state.counters["entries_heap"] = static_cast<double>(entryBytes(entries));
}

void BM_ParseNights(benchmark::State& state) {
  const std::string text = bench::nights(static_cast<int>(state.range(0)));
  run(state, text);
}
BENCHMARK(BM_ParseNights)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// One entry line that, with its LF, fills the line limit; its elements stand at the end, so
// every element search crosses the whole line.
void BM_ParseMegabyteLine(benchmark::State& state) {
  const std::string tail = "<artist>Ann</artist><title>Long</title>";
  std::string line = "#EXTVDJ:";
  line += std::string(history::kMaxPlaylistLine - 1 - line.size() - tail.size(), 'x');
  line += tail + "\n";
  run(state, line);
}
BENCHMARK(BM_ParseMegabyteLine)->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

int main(int argc, char** argv) {
  if (const char* path = std::getenv("PARSE_BENCH_WRITE")) {
    const std::string text = bench::nights(100);
    if (FILE* f = std::fopen(path, "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
