#pragma once

namespace core {

// What keeps a folder named by the user from being followed.
enum class FolderTrouble { None, Missing, NotAFolder };

}  // namespace core
