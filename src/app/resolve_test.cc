/*
 * Checks how the start-up values are settled from an option, a reset or forget flag and a saved
 * value. Three tests walk tables of named cases, and the last compares pairs of addresses
 * directly. The functions keep no state, so the cases can stand in any order.
 */
#include "app/resolve.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace app {
namespace {

TEST(ResolveTest, Key) {
  struct Case {
    const char* name;
    // An absent option or saved key is written "", never null: these pointers become string_views,
    // which can't be built from a null pointer.
    const char* option;
    bool reset;
    const char* saved;
    const char* want;
  };
  // The option counts as given before it is trimmed: three blanks are not empty, so the answer is
  // "" and the saved key is not reached.
  const std::vector<Case> cases = {
      {"nothing at all", "", false, "", ""},
      {"the saved key", "", false, "saved", "saved"},
      {"the saved key as stored", "", false, "  saved \t", "  saved \t"},
      {"the option wins", "given", false, "saved", "given"},
      {"the option trimmed", " \t given\r\n ", false, "saved", "given"},
      {"the option trimmed of Unicode space", "\xC2\xA0given\xE3\x80\x80", false, "", "given"},
      {"blanks only: empty, and the saved key unused", "   ", false, "saved", ""},
      {"reset forgets the saved key", "", true, "saved", ""},
      {"the option wins over reset", "given", true, "saved", "given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveKey(c.option, c.reset, c.saved), c.want);
  }
}

TEST(ResolveTest, Site) {
  struct Case {
    const char* name;
    const char* option;
    const char* saved;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"nothing: the default", "", "", "https://boothline.app"},
      {"the saved address", "", "http://127.0.0.1:8000", "http://127.0.0.1:8000"},
      {"the saved address as stored", "", "http://x/ ", "http://x/ "},
      {"a saved trailing slash stays", "", "http://x/", "http://x/"},
      {"the option wins", "http://a", "http://b", "http://a"},
      {"every trailing slash removed", "http://a///", "http://b", "http://a"},
      {"a path kept", "http://a/base/", "", "http://a/base"},
      {"blanks not removed", " http://a/ ", "", " http://a/ "},
      {"slashes only: the default, not the saved address", "///", "http://b",
       "https://boothline.app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveSite(c.option, c.saved), c.want);
  }
}

// Given once, kept: a value given replaces the saved one, and forgetting drops it.
TEST(ResolveTest, PortAndPassword) {
  struct Case {
    const char* name;
    std::optional<int64_t> option;
    bool forget;
    std::optional<int64_t> saved;
    std::optional<int64_t> want;
  };
  const std::vector<Case> cases = {
      {"nothing", std::nullopt, false, std::nullopt, std::nullopt},
      {"the saved one", std::nullopt, false, 8081, 8081},
      {"the given one replaces it", 9000, false, 8081, 9000},
      {"forgotten", std::nullopt, true, 8081, std::nullopt},
      {"given and forgotten: the given one", 9000, true, 8081, 9000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolvePort(c.option, c.forget, c.saved), c.want);
    // The password follows the same rule, an empty one standing for none given.
    auto text = [](std::optional<int64_t> n) { return n ? std::to_string(*n) : std::string(); };
    // One table serves both functions: 9000 over a saved 8081 becomes "9000" over "8081", and
    // nullopt becomes "".
    EXPECT_EQ(resolvePassword(text(c.option), c.forget, text(c.saved)), text(c.want));
  }
}

// The saved key goes only to the address it signed in to, written the same.
TEST(ResolveTest, TheSavedKeyFitsItsOwnAddressOnly) {
  EXPECT_TRUE(savedKeyFits("http://127.0.0.1:1", "http://127.0.0.1:1"));
  EXPECT_TRUE(savedKeyFits("https://boothline.app", "")) << "no saved address: the default";
  EXPECT_FALSE(savedKeyFits("http://127.0.0.1:2", "http://127.0.0.1:1"));
  // An empty saved address stands for the default, so this key belongs there and not to the local
  // address.
  EXPECT_FALSE(savedKeyFits("http://127.0.0.1:1", "")) << "a key saved for the default";
  EXPECT_FALSE(savedKeyFits("https://boothline.app", "http://127.0.0.1:1"));
  // The addresses are compared character by character, so one capital in the host name is enough
  // to hold the key back.
  EXPECT_FALSE(savedKeyFits("https://Boothline.app", "https://boothline.app"));
}

}  // namespace
}  // namespace app
