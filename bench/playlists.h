/*
 * Builds playlist text in memory from seeded random draws, so the same index gives the same bytes
 * on each run and timings stay comparable. A night is a series of entry lines, each followed by
 * its path line, with names for both drawn from the shared word tables; longer texts are nights
 * joined in index order.
 */
#pragma once

// Generated playlists shaped like real VirtualDJ history, for the benchmarks.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace bench {

inline const char* const kWords[] = {"Midnight", "Bluecode", "Sunrise", "Echo",        "Gold",
                                     "River",    "Neon",     "Tide",    "Velvet",      "Pulse",
                                     "Ember",    "Glass",    "Orbit",   "Caf\xC3\xA9", "Ann & Bo",
                                     "Drift",    "Halo",     "Static"};
inline const char* const kRemixes[] = {"Extended Mix", "Club Mix", "OUT NOW", "Radio Edit", "Dub"};

inline std::string words(std::mt19937& rng, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[rng() % std::size(kWords)];
  }
  return out;
}

// One night: 500 entries a few minutes apart, about a third without title or artist, a few
// sampler pads and streamed tracks, LF line ends.
inline std::string night(int index) {
  // Draws are taken from this one generator in turn, so adding, removing or reordering one changes
  // the rest of the night.
  std::mt19937 rng(static_cast<unsigned>(1000 + index));
  std::string out;
  // Night 0 counts from 16:49:39 UTC. Its 500 gaps of 150 to 349 seconds add up to at least 20.8
  // hours, so the clock passes midnight and stamps can run past the start of the next night.
  int64_t played = 1571676579 + int64_t{86400} * index;
  for (int i = 0; i < 500; ++i) {
    played += 150 + static_cast<int64_t>(rng() % 200);
    // Minute of the UTC day: a stamp at 16:52:09 gives 1012, printed as 16:52.
    const int minute = static_cast<int>((played / 60) % 1440);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", minute / 60, minute % 60);
    std::string line = "#EXTVDJ:<time>" + std::string(clock) + "</time><lastplaytime>" +
                       std::to_string(played) + "</lastplaytime><filesize>" +
                       std::to_string(3000000 + rng() % 9000000) + "</filesize>";
    const std::string artist = words(rng, 1 + static_cast<int>(rng() % 2));
    std::string title = words(rng, 1 + static_cast<int>(rng() % 3));
    // Kinds 0 to 9 stay untagged, 10 to 15 get a remix, 16 to 18 get unusual tags; 0 and 20
    // replace the usual path.
    const auto kind = static_cast<unsigned>(rng() % 30);
    if (kind < 10) {
      // Untagged: only the path names the track.
    } else {
      std::string remix;
      if (kind < 16) {
        remix = kRemixes[rng() % std::size(kRemixes)];
        title += " [" + remix + "]";
      }
      std::string shownArtist = artist;
      if (kind == 16) {
        title = artist + " - " + title;
        shownArtist.clear();
      }
      if (kind == 17) title = " " + title;
      if (kind == 18) shownArtist = "Ann &amp; Bo";
      line += "<artist>" + shownArtist + "</artist><title>" + title + "</title>";
      if (!remix.empty()) line += "<remix>" + remix + "</remix>";
    }
    out += line + "\n";
    if (kind == 0) {
      out += "D:\\Sampler\\Pack.zip\\808 16 Bars.vdjsample\n";
    } else if (kind == 20) {
      out += "netsearch://dz" + std::to_string(3130706 + i) + "\n";
    } else {
      // The title is used as changed above: for kind 16, Echo and Gold give "Echo - Echo -
      // Gold.mp3".
      out += "D:\\Music\\House\\" + artist + " - " + title + ".mp3\n";
    }
  }
  return out;
}

inline std::string nights(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += night(i);
  return out;
}

}  // namespace bench
