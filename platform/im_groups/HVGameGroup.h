#pragma once

#include <string_view>

// Whether an IM group belongs to a game: its id is "@GAME#" followed by the
// game id, and the character after that, if there is one, is no digit (so
// "@GAME#1001_2" is a group of game 1001, "@GAME#10012" is not). Every group
// page that sorts groups by game asks this, never a prefix or substring test,
// which would give game 12 the groups of game 123. An empty game id matches
// nothing. Any thread.
bool hv_isGroupOfGame(std::string_view groupID, std::string_view gameId);
