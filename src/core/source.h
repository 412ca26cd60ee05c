#pragma once

namespace core {

// Where a track was read: live over Network Control, or from VirtualDJ's history playlists.
enum class Source { Live, History };

}  // namespace core
