/*
 * Checks by table how an option, the saved setting and the fallback rank against each other for
 * the key and the address. Both functions depend on their arguments alone, so the rows need no
 * setup and may stand in any order.
 */
#include "app/resolve.h"

#include <gtest/gtest.h>

#include <vector>

namespace app {
namespace {

TEST(ResolveTest, Key) {
  struct Case {
    const char* name;
    const char* option;
    bool reset;
    const char* saved;
    const char* want;
  };
  // White space is removed from the option but not from the saved key. The blanks-only row shows
  // that the choice is made before trimming: an option of three spaces still counts as given and
  // yields an empty key.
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

}  // namespace
}  // namespace app
