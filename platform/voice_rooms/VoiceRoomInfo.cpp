/*
 * Builds a room from id, owner and count; names start empty.
 */
#include "platform/voice_rooms/VoiceRoomInfo.h"

#include <utility>

VoiceRoomInfo::VoiceRoomInfo(int64_t roomID, std::string ownerId, int64_t memberCount)
    : roomID(roomID)
    , ownerId(std::move(ownerId))
    , memberCount(memberCount)
{
}
