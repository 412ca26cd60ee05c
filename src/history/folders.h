#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/folder_trouble.h"
#include "platform/env.h"

namespace history {

// Where VirtualDJ keeps its History folder, and whether it writes one at all, as `env` shows
// the world. Nothing here fails or prints: what cannot be read counts as absent.

// The folders where VirtualDJ keeps its home, in the order they are tried, each once: the
// folder that VirtualDJ recorded in the registry (HKEY_CURRENT_USER\Software\VirtualDJ,
// HomeFolder; Windows only), then the local application-data folder ("LOCALAPPDATA", else
// home\AppData\Local), home\Documents, home\OneDrive\Documents and the Documents folder that
// the platform reports, each with "VirtualDJ" added. A home folder that the platform cannot
// name counts as empty, which makes the candidates built on it relative to the current folder.
std::vector<std::string> vdjFolders(platform::Env& env);

// The History folder to follow: `given` unchanged when the user named one, else the first
// candidate's "History" subfolder that exists as a folder, else empty.
std::string findHistoryFolder(platform::Env& env, const std::string& given);

// Whether a file of that name is a playlist of the History folder: the name ends in ".m3u" in
// any letter case (so ".M3U" counts, ".m3u8" does not).
bool isPlaylistName(std::string_view name);

// For a folder given with -history that is VirtualDJ's own folder rather than its History
// folder: its "History" subfolder (the name in any letter case) when the folder holds no
// playlist (".m3u", in any letter case) but holds that subfolder; else empty.
std::string historyFolderInside(platform::Env& env, const std::string& folder);

// What keeps a folder named by the user from being followed.
using core::FolderTrouble;
FolderTrouble folderTrouble(platform::Env& env, const std::string& path);

// Whether VirtualDJ's settings.xml, beside the History folder, says that no history is
// written (<writeHistory> holding no, false or 0 in any letter case). A separator at the end
// of the folder's path does not count. A missing or unreadable file (a pipe, a device, or a file
// of more than 4 MiB too), and any other value, mean that it is written.
bool historyOff(platform::Env& env, const std::string& historyFolder);

}  // namespace history
