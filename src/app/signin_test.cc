/*
 * Runs signIn() against a real HTTP server on this computer, with the typed input, the console and
 * the clock replaced by ones held in memory. A test hands signInWith() a starting key and the text
 * to be typed, then compares the console output, the Authorization headers the server recorded and
 * the time the fake clock has reached. Replies come from script_ until it is empty and from the
 * server's own key check after that, so a test scripts just what comes before the normal answer.
 * Output, recorded requests and clock carry over from one signInWith() call to the next, so tests
 * that loop over cases clear the first two and allow for the third.
 */
#include "app/signin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "testing/fake_clock.h"
#include "testing/fake_env.h"
#include "testing/http_server.h"

namespace app {
namespace {

using testing_support::HttpServer;
using testing_support::RecordedRequest;
using testing_support::Reply;

// The texts in signin.cc sit in an unnamed namespace, so they are spelt out again here and must
// change together with them. The prompt has no line end, as the answer is typed on the same line;
// the others include the one the console adds.
const std::string kPrompt = "Paste your key from your boothline dashboard, then press Enter: ";
const std::string kRefused =
    "That key didn't work. Make a new one on your boothline dashboard and paste it here.\n";
const std::string kInvalid =
    "That key isn't valid. Copy it again from your boothline dashboard and paste it here.\n";
const std::string kNoInput =
    "No key could be read: the input has ended. Start me again with -key and your key from your "
    "boothline dashboard.\n";

// A service that takes "good-key" and refuses every other key, unless the test has scripted
// the next replies; it answers on 127.0.0.1 for real. Standard input is a text given up front,
// the console a record of every write, and the clock fake: waits move it, they never sleep.
class SignInTest : public ::testing::Test {
 protected:
  // Ten seconds before the minute turns: a first failure is stamped 9:04 pm, and the next try, 15
  // seconds later at 21:05:05, is stamped 9:05 pm.
  SignInTest()
      : clock_(platform::FakeTimeZone().FromLocal(text::Civil{2025, 3, 1, 21, 4, 50, 0})) {}

  // Runs one sign-in with a fresh reader and console. The key is set anew each time, so the key a
  // former call ended with does not carry over.
  std::optional<apiReply> signInWith(std::string key, std::string input) {
    input_ = std::move(input);
    std::size_t at = 0;
    // Hands out the input in pieces of at most `size` bytes. Once `at` has reached the end, n is
    // 0, which the reader takes as the end of input.
    InputReader reader([this, &at](char* buffer, std::size_t size) {
      std::size_t n = std::min(size, input_.size() - at);
      std::memcpy(buffer, input_.data() + at, n);
      at += n;
      return n;
    });
    Console console(clock_, [this](std::string_view s) { output_ += s; });
    service_.SetKey(std::move(key));
    return signIn(service_, console, reader, env_);
  }

  // The whole Authorization value of each request, in the order of arrival. A request without the
  // header still takes a place, as "(none)", so it cannot go unnoticed.
  std::vector<std::string> keysSent() const {
    std::vector<std::string> keys;
    for (const RecordedRequest& r : server_.requests()) {
      keys.push_back(r.header("Authorization").value_or("(none)"));
    }
    return keys;
  }

  // The order of these members matters: the server's handler reads script_, env_ takes clock_, and
  // service_ takes both env_ and the server's address. Destruction runs the other way, so the
  // server is gone before the script it reads.
  std::deque<Reply> script_;
  HttpServer server_{[this](const RecordedRequest& r) {
    if (!script_.empty()) {
      Reply next = script_.front();
      script_.pop_front();
      return next;
    }
    if (r.header("Authorization") == "Bearer good-key") {
      return Reply::with(200, "OK",
                         R"({"ok":true,"name":"DJ Café","page":"https://boothline.app/cafe"})");
    }
    return Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})");
  }};
  platform::FakeClock clock_;
  testing_support::FakeEnv env_{clock_};
  site service_{env_, server_.url(), ""};
  std::string input_;
  std::string output_;
};

TEST_F(SignInTest, AsksUntilAKeyWorks) {
  // Two blank lines give two silent prompts, the third answer is bad-key and the fourth good-key.
  // Both keys arrive without the blanks and the \r around them, and the last line stays unread
  // because the sign-in has returned.
  auto got = signInWith("", " \t\n\nbad-key\r\n  good-key \r\nnever read\n");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "DJ Café");
  EXPECT_EQ(got->Page, "https://boothline.app/cafe");
  EXPECT_EQ(service_.key(), "good-key");
  EXPECT_EQ(output_, kPrompt + kPrompt + kPrompt + kRefused + kPrompt)
      << "blank answers ask again silently; a refused key gets the plain line";
  EXPECT_EQ(keysSent(), (std::vector<std::string>{"Bearer bad-key", "Bearer good-key"}));
}

TEST_F(SignInTest, AGivenKeyThatIsRefusedLeadsToThePrompt) {
  auto got = signInWith("given-key", "good-key\n");
  ASSERT_TRUE(got);
  // No prompt comes before the refusal, since a key that is already set is tried first.
  EXPECT_EQ(output_, kRefused + kPrompt);
  EXPECT_EQ(keysSent(), (std::vector<std::string>{"Bearer given-key", "Bearer good-key"}));
}

TEST_F(SignInTest, AGivenKeyThatWorksAsksNothing) {
  auto got = signInWith("good-key", "");
  ASSERT_TRUE(got);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(clock_.Now(),
            platform::FakeTimeZone().FromLocal(text::Civil{2025, 3, 1, 21, 4, 50, 0}));
}

TEST_F(SignInTest, TooManyRequestsCountsAsSignedIn) {
  // The server itself would refuse "any-key", so success here can come only from the scripted 429,
  // whose body is read like that of a 200.
  script_.push_back(Reply::with(429, "Too Many Requests", R"({"name":"DJ Busy","page":"p"})"));
  auto got = signInWith("any-key", "");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "DJ Busy");
  EXPECT_EQ(output_, "");
}

// A 401 from a server that a redirect took the key away from says nothing about the key: the
// sign-in tries again as after any other failure, and asks nothing.
TEST_F(SignInTest, ARefusalFromAServerThatNeverHadTheKeyIsNoRefusedKey) {
  // This server refuses whatever it gets. The redirect to it is scripted once, so the second try
  // is answered by the first server, which accepts good-key.
  HttpServer elsewhere([](const RecordedRequest&) { return Reply::with(401, "Unauthorized"); });
  Reply moved = Reply::with(302, "Found");
  moved.headers = {{"Location", elsewhere.url() + "/api/now-playing"}};
  script_.push_back(moved);
  auto got = signInWith("good-key", "");
  ASSERT_TRUE(got);
  EXPECT_EQ(service_.key(), "good-key");
  EXPECT_EQ(output_,
            "[9:04 pm] Can't reach boothline (boothline said 401 Unauthorized). Trying again in 15 "
            "seconds…\n");
  EXPECT_EQ(keysSent(), std::vector<std::string>(2, "Bearer good-key"));
  // The redirected request came without the key, so call() reports a plain failure instead of a
  // refusal and signIn() keeps the key.
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].header("Authorization"));
}

TEST_F(SignInTest, TriesAgainEvery15SecondsWithTheSameKey) {
  Reply garbage;
  garbage.raw = "not http at all\r\n\r\n";
  script_ = {garbage, Reply::with(500, "Internal Server Error", "<html>oops</html>"),
             Reply::with(503, "Service Unavailable")};
  const text::Time start = clock_.Now();
  auto got = signInWith("good-key", "");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "DJ Café");
  // Three failed tries with a wait of 15 seconds after each; the fourth is answered.
  EXPECT_EQ(clock_.Now() - start, std::chrono::seconds(45));
  EXPECT_EQ(keysSent(), std::vector<std::string>(4, "Bearer good-key"));

  // The first line carries the HTTP client's own error, whose cause is the library's wording.
  const std::string first =
      "[9:04 pm] Can't reach boothline (Get \"" + server_.url() + "/api/now-playing\": ";
  // Just the fixed start of the first line is compared, up to where the library's wording begins.
  // The two lines after it are compared whole. Each of the three failures has a new cause, so none
  // is held back.
  ASSERT_EQ(output_.substr(0, first.size()), first) << output_;
  const std::string rest = output_.substr(output_.find('\n') + 1);
  EXPECT_EQ(rest,
            "[9:05 pm] Can't reach boothline (boothline said 500 Internal Server Error). Trying "
            "again in 15 seconds…\n"
            "[9:05 pm] Can't reach boothline (boothline said 503 Service Unavailable). Trying "
            "again in 15 seconds…\n");
  EXPECT_EQ(output_.find("good-key"), std::string::npos) << "the key is never shown";
}

TEST_F(SignInTest, AnOutageIsToldWhenItStartsWhenItsCauseChangesAndEveryTenMinutes) {
  // 23 minutes of 503, two tries of 500, one more 503, then the service answers.
  script_.assign(90, Reply::with(503, "Service Unavailable"));
  // Only the first of these two is told: the second has the same cause and comes 15 seconds later.
  script_.insert(script_.end(), 2, Reply::with(500, "Internal Server Error"));
  script_.push_back(Reply::with(503, "Service Unavailable"));
  const text::Time start = clock_.Now();
  ASSERT_TRUE(signInWith("good-key", ""));
  EXPECT_EQ(clock_.Now() - start, std::chrono::seconds(93 * 15)) << "every try is made";
  EXPECT_EQ(server_.requests().size(), 94u);
  const std::string unavailable =
      " Can't reach boothline (boothline said 503 Service Unavailable). Trying again in 15 "
      "seconds…\n";
  // The 503s start at 21:04:50 and are told again after 40 and 80 waits, at 21:14:50 and 21:24:50.
  // The first 500 comes after 90 waits, at 21:27:20, and the last 503 at 21:27:50; both are told
  // at once because the cause changed.
  EXPECT_EQ(output_, "[9:04 pm]" + unavailable + "[9:14 pm]" + unavailable + "[9:24 pm]" +
                         unavailable +
                         "[9:27 pm] Can't reach boothline (boothline said 500 Internal Server "
                         "Error). Trying again in 15 seconds…\n"
                         "[9:27 pm]" +
                         unavailable);
}

TEST_F(SignInTest, AnAnswerEndsTheOutageSoTheNextOneIsToldAtOnce) {
  // The first two replies meet old-key and the third meets good-key. Both outages have the same
  // cause and lie 15 seconds apart, so the second is told only because the 401 between them ended
  // the first.
  script_ = {Reply::with(503, "Service Unavailable"),
             Reply::with(401, "Unauthorized", R"({"ok":false,"error":"bad key"})"),
             Reply::with(503, "Service Unavailable")};
  ASSERT_TRUE(signInWith("old-key", "good-key\n"));
  const std::size_t refused = output_.find(kRefused);
  ASSERT_NE(refused, std::string::npos) << output_;
  // Searches backwards from the refusal for the first outage; the next check searches forwards for
  // the second.
  EXPECT_NE(output_.rfind("Can't reach", refused), std::string::npos) << output_;
  EXPECT_NE(output_.find("Can't reach", refused), std::string::npos) << output_;
}

TEST_F(SignInTest, AKeyThatCanNeverBeSentIsNotValidAndAskedAgain) {
  struct Case {
    const char* name;
    std::string key;  // given by -key or saved
    std::string input;
    std::string output;
    std::vector<std::string> keys;
  };
  const std::string good = "good-key\n";
  // In the rows that expect kInvalid, `keys` lists good-key alone: the bad key never reached the
  // server. The rows that expect kRefused mark the limits of what is sent: 1024 bytes pass where
  // 1025 do not, and the bytes C3 A9 pass where C2 85, a C1 control, does not.
  const std::vector<Case> cases = {
      {"pasted with a terminal's bracketed-paste markers",
       "",
       "\x1B[200~good-key\x1B[201~\n" + good,
       kPrompt + kInvalid + kPrompt,
       {"Bearer good-key"}},
      {"a ten-megabyte line",
       "",
       std::string(10 << 20, 'k') + "\n" + good,
       kPrompt + kInvalid + kPrompt,
       {"Bearer good-key"}},
      {"longer than 1 KiB",
       "",
       std::string(1025, 'k') + "\n" + good,
       kPrompt + kInvalid + kPrompt,
       {"Bearer good-key"}},
      {"1 KiB is still sent",
       "",
       std::string(1024, 'k') + "\n" + good,
       kPrompt + kRefused + kPrompt,
       {"Bearer " + std::string(1024, 'k'), "Bearer good-key"}},
      {"a tab inside", "", "good\tkey\n" + good, kPrompt + kInvalid + kPrompt, {"Bearer good-key"}},
      {"DEL", "", "good-key\x7F\n" + good, kPrompt + kInvalid + kPrompt, {"Bearer good-key"}},
      {"a C1 control",
       "",
       "good\xC2\x85key\n" + good,
       kPrompt + kInvalid + kPrompt,
       {"Bearer good-key"}},
      {"letters beyond ASCII are sent",
       "",
       "cl\xC3\xA9\n" + good,
       kPrompt + kRefused + kPrompt,
       {"Bearer cl\xC3\xA9", "Bearer good-key"}},
      {"a given key", "given\x1B[201~", good, kInvalid + kPrompt, {"Bearer good-key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.clear();
    server_.ClearRequests();
    const text::Time start = clock_.Now();
    auto got = signInWith(c.key, c.input);
    EXPECT_EQ(output_, c.output);
    std::vector<std::string> sent = keysSent();
    EXPECT_EQ(sent, c.keys);
    EXPECT_EQ(clock_.Now(), start) << "no wait: a key that is not valid is never tried again";
  }
}

TEST_F(SignInTest, TheEndOfInputAtThePromptEndsTheSignIn) {
  struct Case {
    const char* name;
    std::string key;
    std::string input;
    std::string output;
    std::vector<std::string> keys;
  };
  // The line end closes the prompt's line, and the notice then starts with the time. The stamp is
  // the same in each case, as nothing here waits and the clock stays at its start.
  const std::string ending = kPrompt + "\n[9:04 pm] " + kNoInput;
  const std::vector<Case> cases = {
      {"nothing to read", "", "", ending, {}},
      {"a blank answer, then the end", "", "   \n", kPrompt + ending, {}},
      {"blanks without a line end", "", "  ", kPrompt + ending, {}},
      {"a refused key, then the end",
       "",
       "bad-key\n",
       kPrompt + kRefused + ending,
       {"Bearer bad-key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    output_.clear();
    server_.ClearRequests();
    // Blanks with no line end still count as one blank answer, so that case shows a second prompt
    // before the end is noticed.
    EXPECT_EQ(signInWith(c.key, c.input), std::nullopt);
    EXPECT_EQ(output_, c.output);
    EXPECT_EQ(keysSent(), c.keys);
  }
}

}  // namespace
}  // namespace app
