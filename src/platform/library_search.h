#pragma once

namespace platform {

// Where the libraries that the program loads as it runs may come from. Call first thing in main.
//
// Windows: from System32 alone, never from the .exe's own folder (a DJ's download folder, where
// anything may lie beside it under a system DLL's name) nor the current folder. WinHTTP, CRYPT32
// and Secur32, which are no KnownDLLs, are delay-loaded for that: each is loaded at its first
// call, and so from System32. Linux: nothing to do, the dynamic loader never looks beside the
// program.
void useSystemLibrariesOnly();

}  // namespace platform
