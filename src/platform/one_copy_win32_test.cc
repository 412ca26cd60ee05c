#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/one_copy.h"

namespace platform {
namespace {

TEST(OneCopyTest, ASecondClaimOfTheSameNameIsRefusedInTheSession) {
  const std::string name = "bl-one-copy-test-" + std::to_string(std::random_device()());
  EXPECT_TRUE(claimOnlyCopy(systemEnv(), name));
  EXPECT_FALSE(claimOnlyCopy(systemEnv(), name));
  EXPECT_TRUE(claimOnlyCopy(systemEnv(), name + "-other"));
}

}  // namespace
}  // namespace platform
