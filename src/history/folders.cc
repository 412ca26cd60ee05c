#include "history/folders.h"

#include <algorithm>

#include "history/paths.h"
#include "history/tag.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "text/case.h"

namespace history {

std::vector<std::string> vdjFolders() {
  const std::string home = platform::homeFolder();
  std::string local = platform::getEnv("LOCALAPPDATA");
  if (local.empty()) local = joinPath({home, "AppData", "Local"});
  std::vector<std::string> folders = {
      joinPath({local, "VirtualDJ"}),
      joinPath({home, "Documents", "VirtualDJ"}),
      joinPath({home, "OneDrive", "Documents", "VirtualDJ"}),
  };
  const std::string documents = platform::documentsFolder();
  if (!documents.empty()) {
    std::string vdj = joinPath({documents, "VirtualDJ"});
    if (std::find(folders.begin(), folders.end(), vdj) == folders.end()) {
      folders.push_back(std::move(vdj));
    }
  }
  return folders;
}

std::string findHistoryFolder(const std::string& given) {
  if (!given.empty()) return given;
  for (const std::string& home : vdjFolders()) {
    std::string history = joinPath({home, "History"});
    std::optional<platform::FileStatus> status = platform::fileStatus(history);
    if (status && status->isFolder) return history;
  }
  return {};
}

FolderTrouble folderTrouble(const std::string& path) {
  std::optional<platform::FileStatus> status = platform::fileStatus(path);
  if (!status) return FolderTrouble::Missing;
  return status->isFolder ? FolderTrouble::None : FolderTrouble::NotAFolder;
}

bool historyOff(const std::string& historyFolder) {
  std::optional<std::string> settings =
      platform::readFile(joinPath({parentFolder(cleanPath(historyFolder)), "settings.xml"}));
  if (!settings) return false;
  const std::string value = text::toLower(tag("writeHistory", *settings));
  return value == "no" || value == "false" || value == "0";
}

}  // namespace history
