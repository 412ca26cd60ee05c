// Following a playlist as it grows: a tick on an unchanged playlist, an appended entry on a
// small and a large playlist, and (outside Google Benchmark) the first read of a huge file.
//
//   tools/build.sh linux && build/linux/bench/history_bench
//
// The first read of a file, with the CPU it takes, the number of polls, the longest poll and
// the growth of the peak resident memory:
//
//   build/linux/bench/history_bench --write-playlist /tmp/big.m3u 1024   (MiB of playlist)
//   build/linux/bench/history_bench --write-one-line /tmp/line.m3u 1024  (no line end at all)
//   build/linux/bench/history_bench --first-read /tmp/big.m3u
//
// Generated files go under /tmp; each poll moves a fake clock on by one tick.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "history/history_watcher.h"
#include "history/playlist.h"
#include "playlists.h"
#include "testing/fake_clock.h"
#include "testing/fake_env.h"

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kTick{3};

// A History folder under /tmp, removed at the end.
class Folder {
 public:
  Folder() {
    path_ = fs::temp_directory_path() / ("bl-history-bench-" + std::to_string(getpid()) + "-" +
                                         std::to_string(std::random_device{}()));
    fs::create_directories(path_);
  }
  ~Folder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string playlist() const { return (path_ / "2025-03-01.m3u").string(); }

 private:
  fs::path path_;
};

// Writes about `bytes` of generated playlist, night by night.
void writePlaylist(const std::string& path, uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  uint64_t written = 0;
  for (int i = 0; written < bytes; ++i) {
    const std::string night = bench::night(i % 100);
    out << night;
    written += night.size();
  }
}

// One entry line of about `bytes`, with its path line.
std::string entry(int n, size_t bytes) {
  std::string line = "#EXTVDJ:<lastplaytime>1740859445</lastplaytime><artist>Ann</artist><title>T" +
                     std::to_string(n) + "</title><comment>";
  if (line.size() + 40 < bytes) line += std::string(bytes - line.size() - 40, 'x');
  return line + "</comment>\nD:\\Music\\Tune.mp3\n";
}

// How many polls read `bytes` of playlists to their end: each reads at most
// HistoryWatcher::kReadPerPoll (and the rest of its line), and the first look comes first.
uint64_t pollsToRead(uint64_t bytes) { return bytes / history::HistoryWatcher::kReadPerPoll + 2; }

// The bytes of the playlists of the folder.
uint64_t folderBytes(const Folder& folder) {
  uint64_t bytes = 0;
  for (const auto& f : fs::directory_iterator(folder.path())) bytes += f.file_size();
  return bytes;
}

// The entries of a playlist file, as a reading of it finds them.
size_t countEntries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  history::PlaylistParser parser(platform::systemTimeZone(), text::Time{});
  std::vector<music::Track> entries;
  size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    if (history::overlongLine(line.size())) continue;
    parser.Feed(line, entries);
    count += entries.size();
    entries.clear();
  }
  return count;
}

// A watcher that has read the playlist to its end.
struct Following {
  explicit Following(const Folder& folder) : watcher(env) {
    watcher.Follow(folder.path());
    for (uint64_t polls = pollsToRead(folderBytes(folder)); polls > 0; --polls) {
      clock.Advance(kTick);
      watcher.Poll();
    }
  }
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  history::HistoryWatcher watcher;
};

void BM_TickOnUnchangedPlaylist(benchmark::State& state) {
  Folder folder;
  writePlaylist(folder.playlist(), static_cast<uint64_t>(state.range(0)) << 20);
  Following f(folder);
  for (auto _ : state) {
    f.clock.Advance(kTick);
    benchmark::DoNotOptimize(f.watcher.Poll());
  }
  state.counters["entries"] = static_cast<double>(countEntries(folder.playlist()));
}
BENCHMARK(BM_TickOnUnchangedPlaylist)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Ten years of daily playlists, none of them changing.
void writeYears(const Folder& folder, int years) {
  const std::string night = bench::night(0);
  for (int day = 0; day < years; ++day) {
    const text::Civil date = text::civilFromSeconds(1451606400 + int64_t{86400} * day);
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.m3u", static_cast<int>(date.year), date.month,
                  date.day);
    std::ofstream(fs::path(folder.path()) / name, std::ios::binary)
        << night.substr(0, 2000 + static_cast<size_t>(day % 50) * 100);
  }
}

// The cost of one tick on such a folder: the listing and what the watcher keeps of each
// playlist. Compare with BM_ListUnchangedFolder, the listing alone.
void BM_TickOnUnchangedFolder(benchmark::State& state) {
  Folder folder;
  writeYears(folder, static_cast<int>(state.range(0)));
  Following f(folder);
  for (auto _ : state) {
    f.clock.Advance(kTick);
    benchmark::DoNotOptimize(f.watcher.Poll());
  }
  state.counters["playlists"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_TickOnUnchangedFolder)
    ->Arg(0)
    ->Arg(3650)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// A bare listing loop over the same folder, through the same Env: what a tick cannot do without.
void BM_ListUnchangedFolder(benchmark::State& state) {
  Folder folder;
  writeYears(folder, static_cast<int>(state.range(0)));
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  std::vector<platform::FolderFile> files;
  for (auto _ : state) {
    if (env.ListFolder(folder.path(), files)) state.SkipWithError("the folder cannot be listed");
    benchmark::DoNotOptimize(files.data());
  }
  state.counters["playlists"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ListUnchangedFolder)
    ->Arg(0)
    ->Arg(3650)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

// Each iteration appends one entry of range(1) bytes to a playlist of range(0) MiB and polls.
void BM_TickWithAppendedEntry(benchmark::State& state) {
  Folder folder;
  writePlaylist(folder.playlist(), static_cast<uint64_t>(state.range(0)) << 20);
  Following f(folder);
  std::ofstream out(folder.playlist(), std::ios::binary | std::ios::app);
  int n = 0;
  size_t got = 0;
  for (auto _ : state) {
    state.PauseTiming();
    out << entry(n++, static_cast<size_t>(state.range(1)));
    out.flush();
    f.clock.Advance(kTick);
    state.ResumeTiming();
    got += f.watcher.Poll().size();
  }
  if (got != static_cast<size_t>(n)) state.SkipWithError("an appended entry was not read");
}
BENCHMARK(BM_TickWithAppendedEntry)
    ->Args({1, 200})
    ->Args({10, 200})
    ->Args({1, 20000})
    ->Args({10, 20000})
    ->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKiB() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The first read of a file that is there at the first poll, linked into a History folder.
int firstRead(const std::string& file) {
  Folder folder;
  fs::create_symlink(fs::absolute(file), folder.playlist());
  platform::FakeClock clock;
  testing_support::FakeEnv env{clock};
  history::HistoryWatcher watcher(env);
  watcher.Follow(folder.path());
  const long peakBefore = peakKiB();
  const double cpuBefore = cpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  double longest = 0;
  const uint64_t polls = pollsToRead(fs::file_size(file));
  for (uint64_t poll = 0; poll < polls; ++poll) {
    clock.Advance(kTick);
    const auto t0 = std::chrono::steady_clock::now();
    watcher.Poll();
    longest = std::max(
        longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = cpuSeconds() - cpuBefore;
  const long peakAfter = peakKiB();
  std::printf(
      "%s: %.1f MiB, %zu entries; %llu polls, CPU %.2f s, wall %.2f s, longest poll %.0f ms; "
      "peak resident memory %ld KiB before, %ld KiB after (+%ld KiB)\n",
      file.c_str(), static_cast<double>(fs::file_size(file)) / (1 << 20), countEntries(file),
      static_cast<unsigned long long>(polls), cpu, wall, longest * 1000, peakBefore, peakAfter,
      peakAfter - peakBefore);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-playlist") == 0) {
    writePlaylist(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--write-one-line") == 0) {
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, 'x');
    out << "#EXTVDJ:<title>";
    for (uint64_t i = std::strtoull(argv[3], nullptr, 10); i > 0; --i) out << block;
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--first-read") == 0) return firstRead(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
