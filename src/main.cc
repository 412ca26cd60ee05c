#include "app/run.h"
#include "platform/command_line.h"
#include "platform/env.h"
#include "platform/library_search.h"

int main(int argc, char** argv) {
  // Before anything can load a library.
  platform::useSystemLibrariesOnly();
  return app::run(platform::systemEnv(), platform::commandLineArgs(argc, argv));
}
