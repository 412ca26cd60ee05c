#pragma once

#include <string>
#include <vector>

namespace history {

// Where VirtualDJ keeps its History folder, and whether it writes one at all. Nothing here
// fails or prints: what cannot be read counts as absent.

// The three folders where VirtualDJ keeps its home, in the order they are tried: the local
// application-data folder ("LOCALAPPDATA", else home\AppData\Local), home\Documents and
// home\OneDrive\Documents, each with "VirtualDJ" added. A home folder that the platform cannot
// name counts as empty, which makes the candidates relative to the current folder.
std::vector<std::string> vdjFolders();

// The History folder to follow: `given` unchanged when the user named one, else the first
// candidate's "History" subfolder that exists as a folder, else empty.
std::string findHistoryFolder(const std::string& given);

// Whether VirtualDJ's settings.xml, beside the History folder, says that no history is
// written (<writeHistory> holding no, false or 0 in any letter case). A missing or unreadable
// file, and any other value, mean that it is written.
bool historyOff(const std::string& historyFolder);

}  // namespace history
