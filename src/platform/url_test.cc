#include "platform/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
namespace {

TEST(UrlTest, Parses) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    int port;
    const char* target;
    const char* hostHeader;
  } cases[] = {
      {"https://boothline.example/api/now-playing", "https", "boothline.example", 443,
       "/api/now-playing", "boothline.example"},
      {"HTTP://Boothline.Example:8080", "http", "boothline.example", 8080, "/",
       "boothline.example:8080"},
      {"http://127.0.0.1:80/x?y=1#frag", "http", "127.0.0.1", 80, "/x?y=1", "127.0.0.1"},
      {"http://h//api/now-playing", "http", "h", 80, "//api/now-playing", "h"},
      {"http://h?q", "http", "h", 80, "/?q", "h"},
      {"http://[::1]:9/a", "http", "::1", 9, "/a", "[::1]:9"},
      {"http://[FD00::A]:/", "http", "fd00::a", 80, "/", "[fd00::a]"},
      {"https://h:00443/", "https", "h", 443, "/", "h"},
      {"http://h:/a", "http", "h", 80, "/a", "h"},
      {"http://u:pw@h/a", "http", "h", 80, "/a", "h"},
      {"http://h/a b/caf\xc3\xa9", "http", "h", 80, "/a%20b/caf%C3%A9", "h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseUrl(c.text);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(url.value().scheme, c.scheme);
    EXPECT_EQ(url.value().host, c.host);
    EXPECT_EQ(url.value().port, c.port);
    EXPECT_EQ(url.value().target, c.target);
    EXPECT_EQ(url.value().hostHeader(), c.hostHeader);
  }
}

TEST(UrlTest, Refuses) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "missing protocol scheme"},
      {"boothline.example/api", "missing protocol scheme"},
      {"127.0.0.1:8080/api", "missing protocol scheme"},
      {"localhost:8080/api", "unsupported protocol scheme \"localhost\""},
      {"ftp://h/", "unsupported protocol scheme \"ftp\""},
      {"http:h/", "no host in URL"},
      {"http://:80/", "no host in URL"},
      {"http://h:0/", "invalid port \"0\" in URL"},
      {"http://h:65536/", "invalid port \"65536\" in URL"},
      {"http://h:-1/", "invalid port \"-1\" in URL"},
      {"http://h a/", "invalid host in URL"},
      {"http://[::1/", "invalid host in URL"},
      {"http://[::1]8080/", "invalid host in URL"},
      {"http://[]:80/", "invalid host in URL"},
      {"http://[h]/", "invalid host in URL"},
      {"http://h:123456/", "invalid port \"123456\" in URL"},
      {"http://h:1:2/", "invalid port \"1:2\" in URL"},
      {"http://h/\x01", "invalid control character in URL"},
      {"http://h/\x7f", "invalid control character in URL"},
      {"http://h\t/", "invalid control character in URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = parseUrl(c.text);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().message(), c.why);
  }
}

TEST(UrlTest, ResolvesRedirectTargets) {
  auto base = parseUrl("http://h:8080/api/now-playing?x=1").value();
  struct Case {
    const char* ref;
    const char* want;
  } cases[] = {
      {"https://other.example/p", "https://other.example/p"},
      {"//other.example:81/p", "http://other.example:81/p"},
      {"/root", "http://h:8080/root"},
      {"next", "http://h:8080/api/next"},
      {"../up", "http://h:8080/up"},
      {"./same/", "http://h:8080/api/same/"},
      {"?y=2", "http://h:8080/api/now-playing?y=2"},
      {"", "http://h:8080/api/now-playing?x=1"},
      {"/a/../../b", "http://h:8080/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    auto url = resolveUrl(base, c.ref);
    ASSERT_TRUE(url.ok()) << url.error().message();
    EXPECT_EQ(url.value().text(), c.want);
  }
}

TEST(UrlTest, RedirectsKeepCredentialsOnTheSameServerAndNeverLeaveHttps) {
  struct Case {
    const char* first;
    const char* to;
    bool carried;
    bool downgrade;
  } cases[] = {
      {"https://boothline.example/a", "https://boothline.example/b", true, false},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true, false},
      {"http://boothline.example/a", "https://boothline.example/a", true, false},
      {"http://boothline.example:80/a", "https://boothline.example:443/a", true, false},
      {"http://boothline.example:8080/a", "https://boothline.example:8080/a", false, false},
      {"http://boothline.example:8080/a", "https://boothline.example/a", false, false},
      {"http://boothline.example/a", "https://boothline.example:8443/a", false, false},
      {"https://boothline.example/a", "http://boothline.example/a", false, true},
      {"https://boothline.example:80/a", "http://boothline.example:80/a", false, true},
      {"https://boothline.example/a", "http://elsewhere.example/a", false, true},
      {"https://boothline.example/a", "https://www.boothline.example/a", false, false},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false, false},
      {"http://localhost/a", "http://127.0.0.1/a", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " -> " + c.to);
    Result<Url> first = parseUrl(c.first);
    Result<Url> to = parseUrl(c.to);
    ASSERT_TRUE(first.ok() && to.ok());
    EXPECT_EQ(mayCarryCredentials(first.value(), to.value()), c.carried);
    EXPECT_EQ(isDowngrade(first.value(), to.value()), c.downgrade);
  }
}

// Only the one spelling that every reader of addresses takes alike is an address of this
// computer; any other spelling some library reads as another address or as a name to look up.
TEST(UrlTest, LoopbackOnlyInItsOneSpelling) {
  struct Case {
    const char* host;       // as a Url holds it
    const char* connectTo;  // loopbackAddress; "" for none
    int64_t ipv4;           // parseIPv4; -1 for none
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", 0x7f000001},
      {"127.255.255.254", "127.255.255.254", 0x7ffffffe},
      {"127.0.0.0", "127.0.0.0", 0x7f000000},
      {"127.10.200.9", "127.10.200.9", 0x7f0ac809},
      {"localhost", "127.0.0.1", -1},
      {"::1", "::1", -1},
      {"10.0.0.2", "", 0x0a000002},
      {"0.0.0.0", "", 0},
      {"128.0.0.1", "", 0x80000001},
      // A leading zero: octal to some readers, decimal to others, a name to a third.
      {"127.0.0.09", "", -1},
      {"127.00.0.099", "", -1},
      {"127.0.0.010", "", -1},
      {"0127.0.0.1", "", -1},
      {"127.0.0.01", "", -1},
      {"127.000.000.001", "", -1},
      {"10.0.0.02", "", -1},
      // Other spellings that some libraries read as numbers.
      {"127.1", "", -1},
      {"127.0.1", "", -1},
      {"2130706433", "", -1},
      {"0x7f.0.0.1", "", -1},
      {"0x7f000001", "", -1},
      {"127.0.0.256", "", -1},
      {"127.0.0.1.", "", -1},
      {"127.0.0.1.5", "", -1},
      {"127.0.0.1000", "", -1},
      {"127..0.1", "", -1},
      {"localhost.", "", -1},
      {"localhost.localdomain", "", -1},
      {"127.0.0.1.nip.io", "", -1},
      {"0:0:0:0:0:0:0:1", "", -1},
      {"::ffff:127.0.0.1", "", -1},
      {"::0001", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::optional<uint32_t> v4 = parseIPv4(c.host);
    EXPECT_EQ(v4 ? static_cast<int64_t>(*v4) : -1, c.ipv4);
    EXPECT_EQ(isLoopbackHost(c.host), *c.connectTo != '\0');
    EXPECT_EQ(loopbackAddress(c.host).value_or(""), c.connectTo);
  }
}

TEST(UrlTest, TextsForMessages) {
  EXPECT_EQ(redactUrl("https://dj:secret@h.example/x"), "https://dj:***@h.example/x");
  EXPECT_EQ(redactUrl("https://dj@h.example/x"), "https://dj@h.example/x");
  EXPECT_EQ(redactUrl("https://h.example/x@y:z"), "https://h.example/x@y:z");
  EXPECT_EQ(redactUrl("no scheme:secret@x"), "no scheme:secret@x");
  EXPECT_EQ(quoteText("a\"b\\c\nd\x01\xc3\xa9"), "\"a\\\"b\\\\c\\nd\\x01\xc3\xa9\"");
}

TEST(UrlTest, EscapesAQueryComponent) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"deck 1 get_loaded_song 'title'", "deck+1+get_loaded_song+%27title%27"},
      {"get_automix_song 'artist' 5", "get_automix_song+%27artist%27+5"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a+b&c/d%e=f?g#h", "a%2Bb%26c%2Fd%25e%3Df%3Fg%23h"},
      {"\"x\"", "%22x%22"},
      {"Caf\xC3\xA9", "Caf%C3%A9"},
      {std::string("\t\n\x7F\0", 4), "%09%0A%7F%00"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(escapeQueryComponent(c.in), c.want);
  }
}

}  // namespace
}  // namespace platform
