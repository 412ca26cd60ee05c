#include "platform/proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace platform {
namespace {

struct Case {
  const char* name;
  std::map<std::string, std::string> env;
  const char* url;
  const char* want;  // the proxy's address, "" for a direct connection
};

EnvLookup lookupIn(const std::map<std::string, std::string>& env) {
  return [&env](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
}

TEST(ProxyTest, ChoosesByScheme) {
  const Case cases[] = {
      {"nothing set", {}, "https://boothline.example/api", ""},
      {"http proxy for http",
       {{"HTTP_PROXY", "http://p.corp:3128"}},
       "http://b.example/",
       "http://p.corp:3128"},
      {"http proxy not for https",
       {{"HTTP_PROXY", "http://p.corp:3128"}},
       "https://b.example/",
       ""},
      {"https proxy for https",
       {{"HTTPS_PROXY", "http://p.corp:3128"}},
       "https://b.example/",
       "http://p.corp:3128"},
      {"https proxy not for http",
       {{"HTTPS_PROXY", "http://p.corp:3128"}},
       "http://b.example/",
       ""},
      {"lower-case name",
       {{"https_proxy", "p.corp:8080"}},
       "https://b.example/",
       "http://p.corp:8080"},
      {"upper-case name first",
       {{"HTTPS_PROXY", "up:1"}, {"https_proxy", "low:2"}},
       "https://b.example/",
       "http://up:1"},
      {"empty upper falls to lower",
       {{"HTTPS_PROXY", ""}, {"https_proxy", "low:2"}},
       "https://b.example/",
       "http://low:2"},
      {"no port, http",
       {{"HTTPS_PROXY", "http://P.Corp"}},
       "https://b.example/",
       "http://p.corp:80"},
      {"no port, https",
       {{"HTTPS_PROXY", "https://p.corp"}},
       "https://b.example/",
       "https://p.corp:443"},
      {"socks", {{"HTTPS_PROXY", "socks5://p.corp"}}, "https://b.example/", "socks5://p.corp:1080"},
      {"path ignored",
       {{"HTTPS_PROXY", "http://p.corp:3128/"}},
       "https://b.example/",
       "http://p.corp:3128"},
      {"blanks around",
       {{"HTTPS_PROXY", " p.corp:3128 "}},
       "https://b.example/",
       "http://p.corp:3128"},
      {"IPv6 proxy",
       {{"HTTPS_PROXY", "http://[fd00::1]:3128"}},
       "https://b.example/",
       "http://[fd00::1]:3128"},
      {"IPv6 proxy, no port",
       {{"HTTPS_PROXY", "[fd00::1]"}},
       "https://b.example/",
       "http://[fd00::1]:80"},
      {"bare IPv6 proxy",
       {{"HTTPS_PROXY", "fd00::1"}},
       "https://b.example/",
       "http://[fd00::1]:80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = parseUrl(c.url);
    ASSERT_TRUE(url.ok());
    auto proxy = proxyFor(url.value(), lookupIn(c.env));
    ASSERT_TRUE(proxy.ok()) << proxy.error().message();
    EXPECT_EQ(proxy.value() ? proxy.value()->address() : "", c.want);
  }
}

TEST(ProxyTest, LoopbackAndExemptions) {
  const std::map<std::string, std::string> base = {{"HTTP_PROXY", "p:1"}, {"HTTPS_PROXY", "p:1"}};
  auto with = [&](const char* noProxy) {
    auto env = base;
    env["NO_PROXY"] = noProxy;
    return env;
  };
  const Case cases[] = {
      {"localhost", base, "http://localhost:8080/", ""},
      {"127.0.0.1", base, "http://127.0.0.1:8080/", ""},
      {"127.9.8.7", base, "https://127.9.8.7/", ""},
      {"::1", base, "http://[::1]:8080/", ""},
      {"128.0.0.1 is not loopback", base, "http://128.0.0.1/", "http://p:1"},
      {"localhost.example is not loopback", base, "http://localhost.example/", "http://p:1"},
      {"star", with("*"), "https://b.example/", ""},
      {"host itself", with("b.example"), "https://b.example/", ""},
      {"sub-domain of host", with("b.example"), "https://www.b.example/", ""},
      {"only a suffix of the name", with("b.example"), "https://ab.example/", "http://p:1"},
      {"leading dot: sub-domain", with(".b.example"), "https://www.b.example/", ""},
      {"leading dot: not the host", with(".b.example"), "https://b.example/", "http://p:1"},
      {"star dot", with("*.b.example"), "https://www.b.example/", ""},
      {"in a list with blanks", with("a.example, b.example ,c.example"), "https://b.example/", ""},
      {"empty entries", with(",,b.example,"), "https://b.example/", ""},
      {"case", with("B.EXAMPLE"), "https://www.b.example/", ""},
      {"matching port", with("b.example:8443"), "https://b.example:8443/", ""},
      {"other port", with("b.example:8443"), "https://b.example/", "http://p:1"},
      {"default port named", with("b.example:443"), "https://b.example/", ""},
      {"IP address", with("192.0.2.5"), "http://192.0.2.5/", ""},
      {"other IP address", with("192.0.2.5"), "http://192.0.2.6/", "http://p:1"},
      {"IP range", with("10.0.0.0/8"), "http://10.20.30.40/", ""},
      {"outside the range", with("10.0.0.0/8"), "http://11.0.0.1/", "http://p:1"},
      {"IPv6 address", with("fd00::5"), "http://[fd00::5]/", ""},
      {"IPv6 with port", with("[fd00::5]:8080"), "http://[fd00::5]:8080/", ""},
      {"lower-case variable",
       {{"HTTP_PROXY", "p:1"}, {"no_proxy", "b.example"}},
       "http://b.example/",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto url = parseUrl(c.url);
    ASSERT_TRUE(url.ok()) << url.error().message();
    auto proxy = proxyFor(url.value(), lookupIn(c.env));
    ASSERT_TRUE(proxy.ok()) << proxy.error().message();
    EXPECT_EQ(proxy.value() ? proxy.value()->address() : "", c.want);
  }
}

TEST(ProxyTest, CredentialsAreTakenApartAndNeverShown) {
  std::map<std::string, std::string> env = {{"HTTPS_PROXY", "http://dj%20one:p%40ss@p.corp:3128"}};
  auto proxy = proxyFor(parseUrl("https://b.example/").value(), lookupIn(env));
  ASSERT_TRUE(proxy.ok());
  ASSERT_TRUE(proxy.value());
  EXPECT_EQ(proxy.value()->user, "dj one");
  EXPECT_EQ(proxy.value()->password, "p@ss");
  EXPECT_EQ(proxy.value()->address(), "http://p.corp:3128");
}

TEST(ProxyTest, UnusableSettingIsAnErrorThatHidesTheValue) {
  const char* values[] = {"ftp://p.corp:21",     "http://:3128",
                          "http://p.corp:99999", "http://user:secret@p.corp:x",
                          "http://[fd00::1",     "http://[fd00::1]3128",
                          "http://[]:3128"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    std::map<std::string, std::string> env = {{"https_proxy", value}};
    auto proxy = proxyFor(parseUrl("https://b.example/").value(), lookupIn(env));
    ASSERT_FALSE(proxy.ok());
    EXPECT_EQ(proxy.error().message(), "invalid proxy address in HTTPS_PROXY");
  }
  // An exempt host never reads the setting.
  std::map<std::string, std::string> env = {{"HTTPS_PROXY", "ftp://x"}, {"NO_PROXY", "*"}};
  EXPECT_TRUE(proxyFor(parseUrl("https://b.example/").value(), lookupIn(env)).ok());
}

}  // namespace
}  // namespace platform
