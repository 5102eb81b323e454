#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/displaylist/TextureAtlas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ostrel::test {
namespace {

using AtlasRecords = std::vector<std::unique_ptr<BitmapDataRecord>>;

// Places records of the largest size the atlas takes until one is refused.
AtlasRecords fillAtlas(TextureAtlas& atlas)
{
    AtlasRecords records;
    TextureAtlas::Mapping mapping;
    for (;;) {
        auto record = std::make_unique<BitmapDataRecord>();
        record->setSource(BitmapDataRecord::kImageSource, 1);
        if (!atlas.place(*record, TextureAtlas::kLargestSide, TextureAtlas::kLargestSide, mapping))
            return records;
        records.push_back(std::move(record));
    }
}

// The index of the first record placed on `page`.
size_t firstOnPage(const AtlasRecords& records, int32_t page)
{
    size_t i = 0;
    while (i < records.size() && records[i]->atlasSlot().page != page)
        ++i;
    return i;
}

TEST(TextureAtlasTest, PicturesGetDisjointBorderedPlacesAndTheirMappingIntoThePage)
{
    TextureAtlas atlas;
    BitmapDataRecord a, b;
    TextureAtlas::Mapping first, second;
    ASSERT_TRUE(atlas.place(a, 32, 16, first));
    ASSERT_TRUE(atlas.place(b, 32, 16, second));
    EXPECT_EQ(first.textureId, TextureAtlas::kFirstPageId);
    EXPECT_EQ(second.textureId, TextureAtlas::kFirstPageId);
    // Each picture is inset by its border, and the two borders do not meet.
    EXPECT_EQ(a.atlasSlot().x, 1);
    EXPECT_EQ(a.atlasSlot().y, 1);
    EXPECT_EQ(b.atlasSlot().x, 35);
    // The first page is the smallest.
    EXPECT_EQ(TextureAtlas::pageSide(first.textureId), kFirstAtlasPageSide);
    EXPECT_EQ(first.offsetX, 1.0f / kFirstAtlasPageSide);
    EXPECT_EQ(first.scaleX, 32.0f / kFirstAtlasPageSide);
    EXPECT_EQ(first.scaleY, 16.0f / kFirstAtlasPageSide);

    TextureAtlas::Mapping found;
    ASSERT_TRUE(atlas.find(b, found));
    EXPECT_EQ(found.offsetX, second.offsetX);

    // Too large or empty pictures keep textures of their own.
    BitmapDataRecord large;
    EXPECT_FALSE(atlas.place(large, TextureAtlas::kLargestSide + 1, 8, found));
    EXPECT_FALSE(atlas.place(large, 0, 8, found));
    EXPECT_FALSE(atlas.find(large, found));

    // A new source drops the place.
    b.setSource(BitmapDataRecord::kImageSource, 2);
    EXPECT_FALSE(atlas.find(b, found));
}

TEST(TextureAtlasTest, AFullAtlasRefusesUntilAFrameAfterAPagesRecordsAreGone)
{
    TextureAtlas atlas;
    AtlasRecords records = fillAtlas(atlas);
    ASSERT_EQ(atlas.pageCount(), TextureAtlas::kMaxPages);
    // Page 2 is a large one.
    const size_t pageStart = firstOnPage(records, 2);
    const size_t pageEnd = firstOnPage(records, 3);
    ASSERT_GT(pageEnd - pageStart, 1u);

    // All of page 2's records go but one, then that one too.
    constexpr int32_t kSide = TextureAtlas::kLargestSide;
    BitmapDataRecord late;
    TextureAtlas::Mapping mapping;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(pageStart),
        records.begin() + static_cast<std::ptrdiff_t>(pageEnd - 1));
    atlas.newFrame();
    EXPECT_FALSE(atlas.place(late, kSide, kSide, mapping)) << "one picture still shows on every page";
    BitmapDataRecord& lastOfPage = *records[pageStart];
    lastOfPage.setSource(BitmapDataRecord::kImageSource, 7);
    EXPECT_FALSE(atlas.place(late, kSide, kSide, mapping)) << "no second search within the frame";

    atlas.newFrame();
    ASSERT_TRUE(atlas.place(late, kSide, kSide, mapping));
    EXPECT_EQ(late.atlasSlot().page, 2);
    EXPECT_EQ(atlas.pageCount(), TextureAtlas::kMaxPages);
    // The reused page's old places read as gone; the other pages' stay.
    EXPECT_FALSE(atlas.find(lastOfPage, mapping));
    EXPECT_TRUE(atlas.find(*records.front(), mapping));
    EXPECT_TRUE(atlas.find(*records.back(), mapping));
}

TEST(TextureAtlasTest, APageNothingWasDrawnFromForAFewFramesIsReused)
{
    TextureAtlas atlas;
    AtlasRecords records = fillAtlas(atlas);
    ASSERT_EQ(atlas.pageCount(), TextureAtlas::kMaxPages);
    TextureAtlas::Mapping mapping;
    // Each frame draws a picture of every page but the first.
    const auto drawFrame = [&] {
        atlas.newFrame();
        for (int32_t page = 1; page < TextureAtlas::kMaxPages; ++page)
            EXPECT_TRUE(atlas.find(*records[firstOnPage(records, page)], mapping));
    };
    constexpr int32_t kSide = TextureAtlas::kLargestSide;
    BitmapDataRecord late;
    for (int frame = 1; frame < TextureAtlas::kIdleFrames; ++frame) {
        drawFrame();
        EXPECT_FALSE(atlas.place(late, kSide, kSide, mapping)) << "frame " << frame;
    }
    drawFrame();
    ASSERT_TRUE(atlas.place(late, kSide, kSide, mapping));
    EXPECT_EQ(late.atlasSlot().page, 0);
    // The first page's pictures are placed anew when they are drawn again.
    EXPECT_FALSE(atlas.find(*records.front(), mapping));
    EXPECT_TRUE(atlas.find(*records.back(), mapping));
}

} // namespace
} // namespace ostrel::test
