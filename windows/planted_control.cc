// Imports WinHTTP at start, as the program once did, so that the planting test can show that its
// set-up does load a DLL planted beside an .exe.
#include <windows.h>
#include <winhttp.h>

int main(int argc, char**) {
  // Never called: the import alone has the loader look for the DLL at start.
  if (argc > 1000) WinHttpOpen(nullptr, 0, nullptr, nullptr, 0);
  return 0;
}
