/*
 * Hands the system environment and the arguments to app::run and exits with its result.
 */
#include "app/run.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  return app::run(platform::systemEnv(), platform::commandLineArgs(argc, argv));
}
