// What someone could put beside the .exe under a system DLL's name, for the planting test: once
// loaded it says so on standard error, and does nothing else.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    static const char kLine[] = "planted DLL loaded\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kLine, sizeof kLine - 1, &written, nullptr);
  }
  return TRUE;
}
