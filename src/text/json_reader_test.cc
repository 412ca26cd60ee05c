/*
 * Feeds JSON texts to decodeLenient and compares the record it fills with the expected one. Each
 * table row goes through run, which has decode bind the four fields of a fresh record by address
 * and hand the record back. The main table runs under both trailing modes, since none of its
 * inputs has anything but white space after a complete value. Further tests cover text after the
 * first value, fields that already hold something, and very deep nesting. The boolean result of
 * decodeLenient is not looked at, so a refused input shows only as an unchanged record.
 */
#include "text/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace text {
namespace {

// A record shaped like the service's reply: texts, a flag and two integers.
struct Record {
  // The defaults matter to the tables: an expected value of {} means that no field was filled.
  bool ok = false;
  std::string name;
  std::string page;
  int64_t played = 0;

  // Compares all four members, so a field filled by mistake fails a case just as a missing one
  // does.
  bool operator==(const Record&) const = default;
};

// GoogleTest prints both records with this when a comparison fails. It has to stay in the
// namespace of Record, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{ok=" << r.ok << " name=\"" << r.name << "\" page=\"" << r.page
            << "\" played=" << r.played << "}";
}

Record decode(std::string_view input, JsonTrailing trailing, Record start = {}) {
  Record r = start;
  // The type of each pointer picks the alternative of the variant, and with it the kind of value
  // the field takes. The pointers lead into r, so r must exist first and must not be copied or
  // moved until decoding is done.
  const JsonField fields[] = {
      {"ok", &r.ok}, {"name", &r.name}, {"page", &r.page}, {"requestsPlayed", &r.played}};
  decodeLenient(input, fields, trailing);
  return r;
}

// The values of want are given by position: ok, name, page, played.
struct Case {
  const char* name;
  std::string input;
  Record want;
};

void run(const Case* begin, const Case* end, JsonTrailing trailing) {
  for (const Case* c = begin; c != end; ++c) {
    // Adds the row's name to a failure message, as all rows share the one check below.
    SCOPED_TRACE(c->name);
    EXPECT_EQ(decode(c->input, trailing), c->want);
  }
}

TEST(JsonReaderTest, FillsFieldsLeniently) {
  const Case cases[] = {
      {"all fields",
       R"({"ok":true,"name":"DJ Ada","page":"https://p/ada","requestsPlayed":3})",
       {true, "DJ Ada", "https://p/ada", 3}},
      {"white space", " \n{ \"name\" : \"A\" }\n", {false, "A", "", 0}},
      {"escapes",
       R"({"name":"caf\u00e9 \"x\"\n\ud83c\udfb5"})",
       {false, "caf\xc3\xa9 \"x\"\n\xf0\x9f\x8e\xb5", "", 0}},
      {"unknown members read over",
       R"({"x":{"name":"inner"},"y":[1,{"page":"p"}],"name":"top"})",
       {false, "top", "", 0}},
      {"capitals", R"({"NAME":"A","Page":"P","REQUESTSPLAYED":2,"Ok":true})", {true, "A", "P", 2}},
      {"folding beyond ASCII: the Kelvin sign folds to k",
       "{\"o\xe2\x84\xaa\":true}",
       {true, "", "", 0}},
      {"later member wins", R"({"name":"first","name":"second"})", {false, "second", "", 0}},
      {"later folded member wins", R"({"name":"exact","NAME":"folded"})", {false, "folded", "", 0}},
      {"wrong kinds leave fields",
       R"({"ok":"yes","name":3,"page":["p"],"requestsPlayed":"3"})",
       {}},
      {"object for a field", R"({"name":{"name":"x"},"page":"p"})", {false, "", "p", 0}},
      {"null leaves the field", R"({"name":null,"page":"p"})", {false, "", "p", 0}},
      {"2.0 is not an integer", R"({"requestsPlayed":2.0,"name":"A"})", {false, "A", "", 0}},
      {"1e3 is not an integer", R"({"requestsPlayed":1e3})", {}},
      {"negative", R"({"requestsPlayed":-5})", {false, "", "", -5}},
      {"largest", R"({"requestsPlayed":9223372036854775807})", {false, "", "", INT64_MAX}},
      {"smallest", R"({"requestsPlayed":-9223372036854775808})", {false, "", "", INT64_MIN}},
      {"one past the largest", R"({"requestsPlayed":9223372036854775808})", {}},
      {"far out of range", R"({"requestsPlayed":123456789012345678901234567890})", {}},
      {"empty", "", {}},
      {"not JSON", "<html><body>Bad Gateway</body></html>", {}},
      {"array", R"([{"name":"A"}])", {}},
      {"text", R"("name")", {}},
      {"cut off", R"({"name":"A","page":"P")", {}},
      {"broken later on: nothing at all", R"({"name":"A","page":})", {}},
      {"byte-order mark", "\xEF\xBB\xBF{\"name\":\"A\"}", {}},
      {"lone high surrogate",
       R"({"name":"DJ Ann \ud83c","page":"p","requestsPlayed":2})",
       {false, "DJ Ann \xEF\xBF\xBD", "p", 2}},
      {"lone low surrogate",
       R"({"name":"a\udfb5b","page":"p"})",
       {false,
        "a\xEF\xBF\xBD"
        "b",
        "p", 0}},
      {"high surrogate before another escape",
       R"({"name":"\uD83C\u0041\ud83c\n","page":"p"})",
       {false,
        "\xEF\xBF\xBD"
        "A\xEF\xBF\xBD\n",
        "p", 0}},
      {"two high surrogates, then a pair",
       R"({"name":"\ud83c\ud83c\udfb5"})",
       {false, "\xEF\xBF\xBD\xF0\x9F\x8E\xB5", "", 0}},
      {"escaped backslash before u is no escape",
       R"({"name":"\\ud83c"})",
       {false, "\\ud83c", "", 0}},
      {"surrogate in a key and in a nested value",
       R"({"\ud800":1,"x":["\udc00"],"name":"A"})",
       {false, "A", "", 0}},
      {"number beyond a double",
       R"({"requestsPlayed":1e999,"name":"A","page":"p","ok":true})",
       {true, "A", "p", 0}},
      {"negative number beyond a double",
       R"({"x":[-1E+999],"requestsPlayed":-1e999,"name":"A"})",
       {false, "A", "", 0}},
      {"integer beyond a double",
       "{\"requestsPlayed\":1" + std::string(400, '0') + ",\"name\":\"A\"}",
       {false, "A", "", 0}},
      {"digits in a text are no number",
       R"({"name":"1e999 -5","page":"0.5"})",
       {false, "1e999 -5", "0.5", 0}},
      {"malformed numbers still break the input", R"({"name":"A","requestsPlayed":01})", {}},
      {"malformed fraction", R"({"name":"A","requestsPlayed":1.})", {}},
      {"malformed exponent", R"({"name":"A","requestsPlayed":1e+})", {}},
      {"bad escape still breaks the input", R"({"name":"A\u12G4"})", {}},
      {"invalid UTF-8 reads as U+FFFD",
       "{\"name\":\"a\xff"
       "b\"}",
       {false,
        "a\xEF\xBF\xBD"
        "b",
        "", 0}},
  };
  run(std::begin(cases), std::end(cases), JsonTrailing::Ignore);
  run(std::begin(cases), std::end(cases), JsonTrailing::Reject);
}

TEST(JsonReaderTest, TrailingText) {
  // A complete first object is enough here, even when the text after it is itself cut-off JSON.
  const Case ignored[] = {
      {"two objects: the first", R"({"name":"one"}{"name":"two"})", {false, "one", "", 0}},
      {"text after", "{\"name\":\"A\"} and more", {false, "A", "", 0}},
      {"a broken value after", "{\"name\":\"A\"}\n{\"name\":", {false, "A", "", 0}},
  };
  run(std::begin(ignored), std::end(ignored), JsonTrailing::Ignore);

  // The same kind of input now yields an untouched record: the members of the first object are not
  // kept once something other than white space follows.
  const Case rejected[] = {
      {"two objects", R"({"name":"one"}{"name":"two"})", {}},
      {"text after", "{\"name\":\"A\"} and more", {}},
      {"white space after is fine", "{\"name\":\"A\"}\r\n\t ", {false, "A", "", 0}},
  };
  run(std::begin(rejected), std::end(rejected), JsonTrailing::Reject);
}

TEST(JsonReaderTest, LeavesFieldsAloneUnlessFilled) {
  // No value here is a default, so a field that was cleared instead of left alone would be
  // noticed.
  Record start{true, "kept", "kept", 7};
  EXPECT_EQ(decode("nonsense", JsonTrailing::Ignore, start), start);
  EXPECT_EQ(decode(R"({"name":null,"requestsPlayed":1.5})", JsonTrailing::Ignore, start), start);
  // The first number misfits because it has an exponent, the second because page takes text;
  // neither makes the input malformed, even under Reject.
  EXPECT_EQ(decode(R"({"requestsPlayed":1e999,"page":-1e999})", JsonTrailing::Reject, start),
            start);
  EXPECT_EQ(decode(R"({"name":"new"})", JsonTrailing::Ignore, start),
            (Record{true, "new", "kept", 7}));
}

TEST(JsonReaderTest, DeepNestingIsReadOver) {
  // A reader that calls itself for each of the 100,000 levels could run out of stack. The name
  // stands after the nested arrays, so it is found only if they were read to their matching end.
  std::string deep =
      "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"name\":\"A\"}";
  EXPECT_EQ(decode(deep, JsonTrailing::Reject).name, "A");
}

}  // namespace
}  // namespace text
