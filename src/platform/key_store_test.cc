// The key store against the real stores: Credential Manager (under Wine on the Windows build) and,
// on Linux, gnome-keyring in a private D-Bus session (tools/with-keyring.sh). On Linux also the
// stores that cannot be reached: no bus, no secret service, and a service that never answers.

#include "platform/key_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#ifndef _WIN32
#include <gio/gio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace platform {
namespace {

// An entry of its own for each test, removed before and after.
class KeyStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.Remove();
    other_.Remove();
  }
  void TearDown() override {
    store_.Remove();
    other_.Remove();
  }
  KeyStore store_{std::string("boothline-now-playing-test-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  KeyStore other_{std::string("boothline-now-playing-test-other-") +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(KeyStoreTest, ReplaceReadRemove) {
  EXPECT_EQ(store_.Read(), "");
  ASSERT_EQ(store_.Replace("first-key").message(), "");
  EXPECT_EQ(store_.Read(), "first-key");
  ASSERT_EQ(store_.Replace("second-key").message(), "");
  EXPECT_EQ(store_.Read(), "second-key") << "a second Replace takes the place of the first";
  EXPECT_EQ(store_.Remove().message(), "");
  EXPECT_EQ(store_.Read(), "");
  EXPECT_EQ(store_.Remove().message(), "") << "removing what is not there is no failure";
  EXPECT_EQ(store_.Read(), "");
}

TEST_F(KeyStoreTest, SecretsComeBackByteForByte) {
  struct Case {
    const char* name;
    std::string secret;
  };
  const std::vector<Case> cases = {
      {"blanks around", "  key with blanks\t"},
      {"UTF-8", "Caf\xC3\xA9 \xC2\xB7 \xE2\x80\xA6 \xF0\x9F\x8E\xA7"},
      {"JSON and shell characters", "\"quoted\" \\ <a&b> $HOME `x`"},
      {"long", std::string(1000, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(store_.Replace(c.secret).message(), "");
    EXPECT_EQ(store_.Read(), c.secret);
  }
}

TEST_F(KeyStoreTest, EntriesAreSeparate) {
  ASSERT_EQ(store_.Replace("mine").message(), "");
  EXPECT_EQ(other_.Read(), "");
  ASSERT_EQ(other_.Replace("theirs").message(), "");
  EXPECT_EQ(store_.Read(), "mine");
  other_.Remove();
  EXPECT_EQ(store_.Read(), "mine");
}

#ifndef _WIN32

// The unreachable stores are tried in a fresh process each (gtest's death-test machinery), since
// libsecret keeps its connection to the service for the life of a process.

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Reads, stores and removes; exits 0 when every call read as "no entry" or failed within
// `limitMs`, 1 otherwise. Reports what it measured on standard error.
// How long a call that fails at once may take: well under the 2 s after which a call is
// cancelled, also under ThreadSanitizer, which slows GLib's start on the bus several times over.
#if defined(__SANITIZE_THREAD__)
constexpr long long kAtOnceMs = 1500;
#else
constexpr long long kAtOnceMs = 500;
#endif

[[noreturn]] void tryUnreachableStore(long long limitMs) {
  KeyStore store("boothline-now-playing-test-unreachable");
  bool ok = true;
  auto start = Clock::now();
  std::string read = store.Read();
  long long readMs = millisSince(start);
  start = Clock::now();
  Error refused = store.Replace("secret");
  long long replaceMs = millisSince(start);
  start = Clock::now();
  Error notRemoved = store.Remove();
  long long removeMs = millisSince(start);
  ok = read.empty() && refused && notRemoved && readMs < limitMs && replaceMs < limitMs &&
       removeMs < limitMs;
  std::fprintf(stderr, "read %lld ms (%s), replace %lld ms (%s), remove %lld ms (%s)\n", readMs,
               read.empty() ? "empty" : "NOT EMPTY", replaceMs,
               refused ? refused.message().c_str() : "STORED", removeMs,
               notRemoved ? notRemoved.message().c_str() : "REMOVED");
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);  // no exit handlers: the leak checker would judge libsecret's caches
}

// Drops every method call that reaches the connection: a service that holds its name on the bus
// and never answers.
GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

// Takes `name` on the session bus for a service that never answers; the connection lives until
// the process ends.
bool ownSilentName(const char* name) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) return false;
  GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!connection) return false;
  g_dbus_connection_add_filter(connection, &dropCalls, nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name, 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return false;
  guint32 code = 0;
  g_variant_get(reply, "(u)", &code);
  g_variant_unref(reply);
  return code == 1;  // PRIMARY_OWNER
}

class KeyStoreUnreachableTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(KeyStoreUnreachableTest, NoSessionBusIsNoEntryAtOnce) {
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/boothline-test-bus", 1);
        tryUnreachableStore(kAtOnceMs);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyStoreUnreachableTest, NoSecretServiceOnTheBusIsNoEntryAtOnce) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "needs a session bus";
  EXPECT_EXIT(
      {
        setenv("SECRET_SERVICE_BUS_NAME", "app.boothline.test.Nobody", 1);
        tryUnreachableStore(kAtOnceMs);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyStoreUnreachableTest, SilentSecretServiceIsNoEntryWithinTheLimit) {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "needs a session bus";
  EXPECT_EXIT(
      {
        if (!ownSilentName("app.boothline.test.Silent")) {
          std::fprintf(stderr, "could not take the bus name\n");
          std::exit(2);
        }
        setenv("SECRET_SERVICE_BUS_NAME", "app.boothline.test.Silent", 1);
        tryUnreachableStore(3000);  // the limit is about 2 s
      },
      ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace platform
