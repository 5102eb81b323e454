/*
 * Tests how bracketed face tokens in a message are replaced by readable names, and what the kit's
 * default face group contains. The replacement test builds its own small group, so it does not
 * depend on the default one.
 */
#include "vendors/im/kit/InputFaceGroups.h"

#include <gtest/gtest.h>

namespace vendors::im {
namespace {

TEST(InputFaceGroupsTest, KnownTokensReadAsTheirNames)
{
    ImKitFaceGroup group;
    group.faces = { { "[微笑]", "[Smile]", "emoji/emoji_00" }, { "[哭]", "[Cry]", "emoji/emoji_02" } };
    const std::vector<ImKitFaceGroup> groups { group };
    struct Row {
        const char* text;
        const char* shown;
    };
    // Unknown tokens and a lone bracket pass through unchanged. In "[[微笑]]" the outer brackets are
    // plain text and only the inner token is replaced.
    const Row rows[] = {
        { "hi[微笑]", "hi[Smile]" },
        { "[微笑][哭]!", "[Smile][Cry]!" },
        { "[不认识] and [", "[不认识] and [" },
        { "[[微笑]]", "[[Smile]]" },
        { "no tokens", "no tokens" },
        { "", "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(replaceFaceTokensWithNames(row.text, groups), row.shown) << row.text;
}

TEST(InputFaceGroupsTest, KitGroupHoldsTheSmileFirst)
{
    const std::vector<ImKitFaceGroup> groups = defaultFaceGroups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].faces.size(), 16u);
    EXPECT_EQ(groups[0].faces[0].name, "[微笑]");
    EXPECT_EQ(groups[0].faces[0].path, "emoji/emoji_00");
    // Paths are numbered from 00, so the last of 16 faces ends in 15.
    EXPECT_EQ(groups[0].faces[15].path, "emoji/emoji_15");
}

} // namespace
} // namespace vendors::im
