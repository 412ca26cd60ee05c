/*
 * Finds VirtualDJ's folders through the platform's `env` and judges what is in them. The candidate
 * homes are gathered in order of preference, and the History search takes the first one whose
 * subfolder exists. The other functions look at a folder already named: whether it can be
 * followed, whether it is really the home around a History folder, and whether the settings beside
 * it turn the history off.
 */
#include "history/folders.h"

#include <algorithm>

#include "history/paths.h"
#include "history/tag.h"
#include "text/case.h"

namespace history {

std::vector<std::string> vdjFolders(platform::Env& env) {
  const std::string home = env.HomeFolder();
  std::string local = env.GetEnv("LOCALAPPDATA");
  if (local.empty()) local = joinPath({home, "AppData", "Local"});
  std::vector<std::string> candidates;
  const std::optional<std::string> registered =
      env.UserRegistryText("Software\\VirtualDJ", "HomeFolder");
  if (registered && !registered->empty()) candidates.push_back(joinPath({*registered}));
  candidates.push_back(joinPath({local, "VirtualDJ"}));
  candidates.push_back(joinPath({home, "Documents", "VirtualDJ"}));
  candidates.push_back(joinPath({home, "OneDrive", "Documents", "VirtualDJ"}));
  if (const std::string documents = env.DocumentsFolder(); !documents.empty()) {
    candidates.push_back(joinPath({documents, "VirtualDJ"}));
  }
  std::vector<std::string> folders;
  // Keeps the first place of a repeated path, so the order of preference holds. The comparison is
  // exact: two spellings in different letter case both stay.
  for (std::string& folder : candidates) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(std::move(folder));
    }
  }
  return folders;
}

std::string findHistoryFolder(platform::Env& env, const std::string& given) {
  // Returned without a look at the disk; folderTrouble is what tells whether such a folder can be
  // followed.
  if (!given.empty()) return given;
  // A home without a History folder is passed over, so a registered folder that is no longer in
  // use does not hide a later candidate.
  for (const std::string& home : vdjFolders(env)) {
    std::string history = joinPath({home, "History"});
    std::optional<platform::FileStatus> status = env.StatusOf(history);
    if (status && status->isFolder) return history;
  }
  return {};
}

bool isPlaylistName(std::string_view name) {
  static constexpr std::string_view kEnding = ".m3u";
  // The length is tested first, because for a shorter name the subtraction would wrap around and
  // substr would throw.
  return name.size() >= kEnding.size() &&
         text::equalAsciiFold(name.substr(name.size() - kEnding.size()), kEnding);
}

std::string historyFolderInside(platform::Env& env, const std::string& folder) {
  std::vector<platform::FolderFile> entries;
  // A folder that cannot be listed gives the same empty answer as one without the subfolder.
  if (env.ListFolder(folder, entries)) return {};
  // By name, so that of several "History" folders in different letter cases the same one wins
  // on every file system.
  std::sort(
      entries.begin(), entries.end(),
      [](const platform::FolderFile& a, const platform::FolderFile& b) { return a.name < b.name; });
  std::string inside;
  // Runs to the end even after a match, since a playlist may sort behind it: with "History" and
  // "set.m3u" the answer must be empty.
  for (const platform::FolderFile& entry : entries) {
    const std::string_view name = entry.name;
    if (!entry.isFolder && isPlaylistName(name)) {
      return {};  // a History folder itself
    }
    // Through a link too (the listing follows links): the DJ may have moved it.
    if (inside.empty() && entry.isFolder && text::equalAsciiFold(name, "History")) {
      inside = joinPath({folder, name});
    }
  }
  return inside;
}

FolderTrouble folderTrouble(platform::Env& env, const std::string& path) {
  std::optional<platform::FileStatus> status = env.StatusOf(path);
  if (!status) return FolderTrouble::Missing;
  return status->isFolder ? FolderTrouble::None : FolderTrouble::NotAFolder;
}

bool historyOff(platform::Env& env, const std::string& historyFolder) {
  // VirtualDJ's own settings take some hundred KiB; anything far larger is no such file.
  constexpr std::size_t kMostSettingsBytes = 4 << 20;
  // The path is cleaned before its parent is taken, so that a separator at the end does not make
  // the History folder its own parent.
  const std::optional<std::string> settings =
      env.ReadFile(joinPath({parentFolder(cleanPath(historyFolder)), "settings.xml"}),
                   kMostSettingsBytes)
          .value;
  if (!settings) return false;
  // Only these three words turn the history off; any other value leaves it counted as written.
  const std::string value = text::toLower(tag("writeHistory", *settings));
  return value == "no" || value == "false" || value == "0";
}

}  // namespace history
