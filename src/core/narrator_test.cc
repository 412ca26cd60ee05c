#include "core/narrator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace core {
namespace {

const text::Time kStart = text::Time::fromUnix(5000);
const std::string kFolder = "C:\\VirtualDJ\\History";

using Ports = std::vector<PortReport>;

Ports silent(std::vector<int64_t> ports) {
  Ports reports;
  for (int64_t p : ports) reports.push_back({p, PortAnswer::Silent});
  return reports;
}

const std::string kHistoryOnly =
    "Reading VirtualDJ's history: tracks show up about a minute after they start, and your page "
    "shows no \"Up next\". For live reading, see \"Switching on Network Control in VirtualDJ\" in "
    "the README.";
const std::string kReading = "Reading VirtualDJ's history in " + kFolder;
const std::string kWanted =
    "VirtualDJ's Network Control wants a password. Start me with -password and the password set "
    "in the plug-in.";
const std::string kRefused =
    "VirtualDJ's Network Control refused the password. Start me with -password and the password "
    "set in the plug-in.";
const std::string kLoss =
    "tracks show up once VirtualDJ writes them down, and what comes next isn't shown.";
const std::string kWayOut =
    " Without Network Control, nothing needs doing. With it, give it a port of its own and start "
    "me with -port and that port.";

std::string live(int64_t port) {
  return "Reading VirtualDJ live (Network Control on port " + std::to_string(port) +
         "). Tracks show up about 20 seconds after they go on air.";
}

std::string notAnswering(const std::string& ports) {
  return "VirtualDJ's Network Control doesn't answer on " + ports +
         ", so I'm reading its history: " + kLoss;
}

// One tick of the loop at `at` seconds, after "get_clock" gave `ports`: live through the port
// that answered with a clock, or else from the history; `said` is what the console says.
struct Tick {
  int at;
  Ports ports;
  std::vector<std::string> said;
};

bool readsLive(const Ports& ports) { return !portsThatSaid(ports, PortAnswer::Clock).empty(); }

// The lines of one tick in the loop's order: the password, why the history is read, the
// reading line.
std::vector<std::string> tick(Narrator& narrator, const Tick& t) {
  const text::Time now = kStart + std::chrono::seconds(t.at);
  const bool isLive = readsLive(t.ports);
  std::vector<std::string> said;
  for (const std::string& line :
       {narrator.PasswordLine(t.ports, isLive), narrator.SilenceLine(t.ports, isLive, now)}) {
    if (!line.empty()) said.push_back(line);
  }
  if (isLive) {
    const std::string line = narrator.LiveLine(portsThatSaid(t.ports, PortAnswer::Clock)[0]);
    if (!line.empty()) said.push_back(line);
  } else {
    for (const std::string& line : narrator.HistoryLines(kFolder, false)) said.push_back(line);
  }
  return said;
}

const Ports kUp{{80, PortAnswer::Clock}};
const Ports kDown = silent({80});
const Ports kPassword{{80, PortAnswer::Password}};

TEST(NarratorTest, ReadingLinesThroughANight) {
  const struct {
    const char* name;
    bool passwordGiven;
    std::vector<Tick> ticks;
  } cases[] = {
      // Most DJs: said calmly once, never again.
      {"never answered",
       false,
       {{0, kDown, {kHistoryOnly, kReading}}, {3, kDown, {}}, {60, kDown, {}}, {3600, kDown, {}}}},
      {"answered, then silent for a minute",
       false,
       {{0, kUp, {live(80)}},
        {3, kDown, {kReading}},
        {59, kDown, {}},
        {60, kDown, {notAnswering("port 80")}},
        {600, kDown, {}},
        {603, kUp, {live(80)}},
        {606, kDown, {kReading}},
        {666, kDown, {notAnswering("port 80")}}}},
      // The minute counts from the last answer: a flap of a few seconds says only the mode lines.
      {"flaps",
       false,
       {{0, kUp, {live(80)}},
        {3, kDown, {kReading}},
        {57, kUp, {live(80)}},
        {60, kDown, {kReading}},
        {63, kUp, {live(80)}},
        {120, kDown, {kReading}},
        {123, kDown, {notAnswering("port 80")}}}},
      {"live through another port",
       false,
       {{0, kUp, {live(80)}},
        {3, Ports{{8080, PortAnswer::Clock}, {80, PortAnswer::Unasked}}, {live(8080)}},
        {6, Ports{{8080, PortAnswer::Clock}}, {}},
        {9, kUp, {live(80)}}}},
      // A 401 comes from a Network Control that is there: it counts as an answer.
      {"a password wanted",
       false,
       {{0, kPassword, {kWanted, kReading}},
        {3, kPassword, {}},
        {6, kDown, {}},
        {9, kPassword, {}},
        {69, kDown, {notAnswering("port 80")}},
        {72, kUp, {live(80)}},
        {75, kPassword, {kWanted, kReading}}}},
      {"a password refused", true, {{0, kPassword, {kRefused, kReading}}, {3, kPassword, {}}}},
      {"another program on the port",
       false,
       {{0,
         Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Silent}},
         {"What answers on port 8080 isn't VirtualDJ's Network Control, and nothing answers on "
          "port 80, so I'm reading VirtualDJ's history: " +
              kLoss + kWayOut,
          kReading}},
        {3, Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Silent}}, {}},
        {63, Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Silent}}, {}},
        {66, Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Clock}}, {live(80)}},
        // 3 s after the last answer nothing is told, but a port newly taken by another program
        // is told at once; and once told, not again.
        {69, Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Silent}}, {kReading}},
        {70,
         Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Other}},
         {"What answers on ports 8080 and 80 isn't VirtualDJ's Network Control, so I'm reading "
          "VirtualDJ's history: " +
          kLoss + kWayOut}},
        {129, Ports{{8080, PortAnswer::Other}, {80, PortAnswer::Other}}, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Narrator narrator(c.passwordGiven);
    for (const Tick& t : c.ticks) {
      SCOPED_TRACE(t.at);
      EXPECT_EQ(tick(narrator, t), t.said);
    }
  }
}

// Why the history is read names each port queried and what it gave; a port not queried in the tick
// is not named.
TEST(NarratorTest, TheSilenceLineNamesThePorts) {
  const struct {
    const char* name;
    bool answeredBefore;
    Ports ports;
    std::string said;
  } cases[] = {
      {"never answered, two ports", false, silent({8080, 80}), kHistoryOnly},
      {"one port", true, silent({80}), notAnswering("port 80")},
      {"two ports", true, silent({8080, 80}), notAnswering("port 8080 or 80")},
      {"three ports", true, silent({8080, 80, 8000}), notAnswering("port 8080, 80 or 8000")},
      {"another program, the rest not queried",
       false,
       {{8080, PortAnswer::Other}, {80, PortAnswer::Unasked}},
       "What answers on port 8080 isn't VirtualDJ's Network Control, so I'm reading VirtualDJ's "
       "history: " +
           kLoss + kWayOut},
      {"another program on three ports, silence on two",
       true,
       {{1, PortAnswer::Other},
        {2, PortAnswer::Silent},
        {3, PortAnswer::Other},
        {4, PortAnswer::Silent},
        {5, PortAnswer::Other}},
       "What answers on ports 1, 3 and 5 isn't VirtualDJ's Network Control, and nothing answers "
       "on port 2 or 4, so I'm reading VirtualDJ's history: " +
           kLoss + kWayOut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Narrator narrator;
    if (c.answeredBefore) narrator.SilenceLine(kUp, true, kStart);
    EXPECT_EQ(narrator.answered(), c.answeredBefore);
    EXPECT_EQ(narrator.SilenceLine(c.ports, false, kStart + std::chrono::minutes(1)), c.said);
  }
}

// A history folder's name from outside shows within its one line.
TEST(NarratorTest, TheHistoryLineShowsTheFolderPrintably) {
  Narrator narrator;
  EXPECT_EQ(narrator.HistoryLines("D:\\History\nNow playing: x\x1B[2J", false),
            std::vector<std::string>{
                "Reading VirtualDJ's history in D:\\History Now playing: x\xEF\xBF\xBD[2J"});
}

// VirtualDJ's history turned off is told with the line that history reading begins, each time it
// begins, and never while it goes on: only then is it asked whether the history is off.
TEST(NarratorTest, TheHistoryTurnedOffIsToldWhenHistoryReadingBegins) {
  const std::string off =
      "VirtualDJ's history is turned off. In VirtualDJ: Settings \xE2\x86\x92 Options, search "
      "writeHistory, set it to Yes.";
  const struct {
    bool live;        // the tick reads live, else from the history
    bool historyOff;  // as VirtualDJ's settings say, should the narrator ask
    bool asks;
    std::vector<std::string> said;
  } ticks[] = {
      {false, true, true, {kReading, off}},
      {false, true, false, {}},
      {true, true, false, {live(80)}},
      {false, false, true, {kReading}},
      {false, true, false, {}},  // turned off meanwhile: told when history reading begins again
      {true, true, false, {live(80)}},
      {false, true, true, {kReading, off}},
  };
  Narrator narrator;
  int n = 0;
  for (const auto& t : ticks) {
    SCOPED_TRACE(++n);
    if (t.live) {
      EXPECT_EQ(std::vector<std::string>{narrator.LiveLine(80)}, t.said);
      continue;
    }
    EXPECT_EQ(narrator.HistoryBegins(), t.asks);
    EXPECT_EQ(narrator.HistoryLines(kFolder, t.historyOff), t.said);
  }
}

// At `at` seconds a post fails with `failure`, or goes through without one; `said` is the line.
struct Post {
  int at;
  const char* failure;
  std::string said;
};

TEST(NarratorTest, FailedPostsAreToldOnceInTenMinutesAndTheirEndOnce) {
  const std::string unavailable =
      "Couldn't send (boothline said 503 Service Unavailable). Will try again.";
  const char* k503 = "boothline said 503 Service Unavailable";
  const std::vector<Post> posts = {
      {0, nullptr, ""},  // nothing failed: nothing to say works again
      {3, k503, unavailable},
      {6, k503, ""},
      {9, "boothline said 500 Internal Server Error",
       "Couldn't send (boothline said 500 Internal Server Error). Will try again."},
      {12, k503, unavailable},
      {611, k503, ""},
      {612, k503, unavailable},
      {615, nullptr, "Sending works again."},
      {618, nullptr, ""},
      {621, k503, unavailable},
      // The line shows the message within one line, and a message that shows alike is the same
      // line.
      {624, "a\nb", "Couldn't send (a b). Will try again."},
      {627, "a\tb", ""},
  };
  Narrator narrator;
  for (const Post& p : posts) {
    SCOPED_TRACE(p.at);
    EXPECT_EQ(p.failure ? narrator.PostFailedLine(p.failure, kStart + std::chrono::seconds(p.at))
                        : narrator.PostSentLine(),
              p.said);
  }
}

}  // namespace
}  // namespace core
