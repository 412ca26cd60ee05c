/*
 * Each call to systemDraw makes one generator, which all copies of the returned function share.
 */
#include "app/system_draw.h"

#include <memory>
#include <random>

namespace app {

core::RetryWait::Draw systemDraw() {
  auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [generator] { return std::uniform_real_distribution<double>(0, 1)(*generator); };
}

}  // namespace app
