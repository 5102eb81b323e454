#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/render/image/ImageSystem.h"

namespace ostrel::testing {
namespace {

// Images are only listed by address here; the tests stand in addresses.
Image* standIn(int& storage)
{
    return reinterpret_cast<Image*>(&storage);
}

TEST_F(NativeContextTest, ImageSystemListsImagesByIdAndKeepsTheFirst)
{
    startContext(0);
    int a = 0;
    int b = 0;
    addToImageSystem(standIn(a), 7);
    addToImageSystem(standIn(b), 7);
    addToImageSystem(nullptr, 8);
    ImageSystem& images = *context->imageSystem();
    EXPECT_EQ(images.find(7), standIn(a));
    EXPECT_EQ(images.find(8), nullptr);
    EXPECT_EQ(images.size(), 1u);

    // The second image never got the id: removing it fails and leaves the
    // first one listed.
    removeFromImageSystem(standIn(b), 7);
    EXPECT_EQ(images.find(7), standIn(a));
    char expected[128];
    snprintf(expected, sizeof expected, ":ERROR:Deleting image FAILED! Image object img is not in the cache. img:%p", static_cast<void*>(standIn(b)));
    EXPECT_TRUE(log.contains(expected)) << ::testing::PrintToString(log.lines());

    log.clear();
    removeFromImageSystem(standIn(a), 7);
    EXPECT_EQ(images.find(7), nullptr);
    EXPECT_FALSE(log.contains("Deleting image FAILED"));
    removeFromImageSystem(standIn(a), 7);
    EXPECT_TRUE(log.contains("Deleting image FAILED"));
}

TEST_F(NativeContextTest, ImageSystemNeedsARunningContext)
{
    int a = 0;
    addToImageSystem(standIn(a), 1);
    removeFromImageSystem(standIn(a), 1);
    EXPECT_TRUE(log.contains("Deleting image FAILED"));
}

} // namespace
} // namespace ostrel::testing
