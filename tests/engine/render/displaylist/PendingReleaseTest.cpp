#include "engine/render/displaylist/DisplayListTestFixture.h"

#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/NativeBitmapData.h"
#include "engine/render/displaylist/NativeFilter.h"

namespace ostrel::test {
namespace {

using PendingReleaseTest = DisplayListTest;

TEST_F(PendingReleaseTest, AFinalizedNodeStaysInItsTreeUntilTheFlush)
{
    auto* box = make<ContainerNode>(0);
    DisplayNode* child = make(0);
    const int childId = child->id();
    run(CommandWriter().command(3).integers({ box->id(), childId, 0 }));
    finalize(child);
    EXPECT_EQ(box->children().size(), 1u);
    EXPECT_TRUE(child->isReleased());
    list().flushPendingReleases();
    EXPECT_EQ(lookupNode(childId), nullptr);
    EXPECT_TRUE(box->children().empty());
}

// Command 140 deletes a node whose script object was finalized; its id goes
// back to the table and a new node may take it before the flush.
TEST_F(PendingReleaseTest, TheFlushSparesANodeThatTookOverAQueuedId)
{
    DisplayNode* doomed = make(0);
    const int doomedId = doomed->id();
    finalize(doomed);
    run(CommandWriter().command(140).integer(doomedId));
    EXPECT_EQ(lookupNode(doomedId), nullptr);

    // Enough freed slots for the table to hand old ids out again once full.
    std::vector<DisplayNode*> spare;
    for (int i = 0; i < 150; ++i)
        spare.push_back(make(0));
    CommandWriter deletions;
    for (DisplayNode* node : spare)
        deletions.command(140).integer(node->id());
    run(deletions);
    DisplayNode* heir = nullptr;
    for (size_t i = 0; i < 3 * HandleTable::kInitialCapacity && !heir; ++i) {
        DisplayNode* node = make(0);
        if (node->id() == doomedId)
            heir = node;
    }
    ASSERT_NE(heir, nullptr) << "the id was never handed out again";

    list().flushPendingReleases();
    EXPECT_EQ(lookupNode(doomedId), heir);
    EXPECT_FALSE(heir->isReleased());
}

TEST_F(PendingReleaseTest, RecordsAreQueuedWhileAListExistsAndDeletedAtOnceOtherwise)
{
    auto* bitmap = new NativeBitmapData();
    auto* filter = new NativeFilter();
    const int bitmapId = bitmap->nativeId();
    const int filterId = filter->nativeId();
    bitmap->releaseRef();
    filter->releaseRef();
    EXPECT_NE(list().lookupBitmapData(bitmapId), nullptr);
    EXPECT_NE(lookupFilter(filterId), nullptr);
    list().flushPendingReleases();
    EXPECT_EQ(list().lookupBitmapData(bitmapId), nullptr);
    EXPECT_EQ(lookupFilter(filterId), nullptr);

    // Without a list, a finalized node or filter goes at once; a bitmap data
    // that outlived its list reads as gone.
    auto* lateBitmap = new NativeBitmapData();
    DisplayNode* node = make(0);
    const int nodeId = node->id();
    DisplayList::shutdown();
    EXPECT_EQ(lateBitmap->nativeId(), -1);
    lateBitmap->releaseRef();
    auto* lateFilter = new NativeFilter();
    const int lateFilterId = lateFilter->nativeId();
    lateFilter->releaseRef();
    EXPECT_EQ(lookupFilter(lateFilterId), nullptr);
    finalize(node);
    EXPECT_EQ(lookupNode(nodeId), nullptr);
}

} // namespace
} // namespace ostrel::test
