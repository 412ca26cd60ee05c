#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace platform {
namespace {

// The arguments as the kernel lays them out: one after the other, each ended by a NUL.
struct Laid {
  explicit Laid(const std::vector<std::string>& args) {
    for (const std::string& arg : args) area += arg + '\0';
    std::size_t at = 0;
    for (const std::string& arg : args) {
      argv.push_back(area.data() + at);
      at += arg.size() + 1;
    }
  }
  std::string area;
  std::vector<char*> argv;
};

TEST(CommandLineTest, HiddenValuesLeaveNoTraceNorLength) {
  Laid laid({"prog", "-key", "abc", "-password=my pw", "-port", "80"});
  EXPECT_EQ(commandLineArgs(6, laid.argv.data()),
            (std::vector<std::string>{"-key", "abc", "-password=my pw", "-port", "80"}));
  const std::size_t size = laid.area.size();
  hideArgument(1, 0);
  hideArgument(2, 10);
  hideArgument(9, 0);  // no such argument: nothing happens
  EXPECT_EQ(laid.area, std::string("prog\0-key\0\0-password=\0-port\0"
                                   "80\0",
                                   31) +
                           std::string(size - 31, '\0'));
  EXPECT_EQ(laid.area.size(), size);
}

TEST(CommandLineTest, ArgumentsApartAreBlankedWhereTheyStand) {
  std::string key = "-key", value = "abc", port = "-port";
  std::vector<char*> argv = {key.data(), value.data(), port.data()};
  std::string prog = "prog";
  argv.insert(argv.begin(), prog.data());
  commandLineArgs(4, argv.data());
  hideArgument(1, 1);
  EXPECT_EQ(value, std::string("a\0\0", 3));
  EXPECT_EQ(port, "-port");
}

}  // namespace
}  // namespace platform
