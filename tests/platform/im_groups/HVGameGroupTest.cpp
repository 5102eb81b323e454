/*
 * Checks with a table of id pairs that a group belongs to a game only if its id starts with
 * "@GAME#" and the game's id, with no further digit after it.
 */
#include "platform/im_groups/HVGameGroup.h"

#include <gtest/gtest.h>

#include <string>

TEST(HVGameGroupTest, OnlyTheGamesOwnIdFollowedByNoDigitMatches)
{
    struct Row {
        const char* groupID;
        const char* gameId;
        bool expected;
    };
    // "@GAME#10012" starts with "@GAME#1001", but the next character is the digit 2, so it belongs
    // to another game.
    const Row rows[] = {
        { "@GAME#1001", "1001", true },
        { "@GAME#1001_2", "1001", true },
        { "@GAME#1001g", "1001", true },
        { "@GAME#10012", "1001", false },
        { "@GAME#100", "1001", false },
        { "x@GAME#1001", "1001", false },
        { "@game#1001", "1001", false },
        { "@GAME#12", "123", false },
        { "@GAME#123_1", "12", false },
        { "@GAME#", "", false },
        { "", "1001", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(hv_isGroupOfGame(row.groupID, row.gameId), row.expected)
            << "group " << row.groupID << " game " << row.gameId;
}
