/*
 * Matches the prefix, then the game id, then checks where the id ends.
 */
#include "platform/im_groups/HVGameGroup.h"

namespace {
constexpr std::string_view kGameGroupPrefix = "@GAME#";
}

bool hv_isGroupOfGame(std::string_view groupID, std::string_view gameId)
{
    if (gameId.empty() || !groupID.starts_with(kGameGroupPrefix))
        return false;
    const std::string_view rest = groupID.substr(kGameGroupPrefix.size());
    if (!rest.starts_with(gameId))
        return false;
    if (rest.size() == gameId.size())
        return true;
    // For game 12, "@GAME#123" leaves '3' here and is refused; "@GAME#12_1" leaves '_' and passes.
    const char next = rest[gameId.size()];
    return next < '0' || next > '9';
}
