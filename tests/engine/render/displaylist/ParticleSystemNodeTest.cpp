/*
 * Drives particle systems by hand and checks their emission, motion, bounds, completion and
 * removal, with no real clock involved. A test builds a node with system(), sets further values as
 * index and value pairs through configure(), and hands milliseconds to frame(), which runs the one
 * callback list that started systems share. Because that list is shared, a test stops or deletes
 * the systems it started, or lets them complete, before it ends. Particles can also appear without
 * start(), since one of the configuration indexes emits at once.
 */
#include "engine/render/displaylist/DisplayListTestFixture.h"

#include "engine/render/displaylist/ParticleSystemNode.h"
#include "engine/render/displaylist/UpdateCallbackList.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ostrel::test {
namespace {

class ParticleSystemNodeTest : public DisplayListTest {
protected:
    void SetUp() override
    {
        DisplayListTest::SetUp();
        // A fixed seed makes every draw from rand() repeat from run to run.
        std::srand(7);
    }

    // A system of the given life time, maximum and duration, with a texture
    // 10 wide and no variance.
    ParticleSystemNode* system(float lifeTime, float maximum, float duration = -1)
    {
        auto* node = make<ParticleSystemNode>(10);
        TextureFrame frame;
        frame.textureWidth = 10;
        frame.bitmapWidth = 10;
        frame.bitmapHeight = 10;
        node->setFrame(frame);
        // Index 10 is the life time in milliseconds, 3 the maximum and 2 the duration. Tests that
        // need the system to end by itself pass a duration above 0.
        node->configure(std::vector<float> { 10, lifeTime, 3, maximum, 2, duration, 14, 10, 16, 10 });
        return node;
    }

    void frame(float elapsed) { UpdateCallbackList::shared().run(elapsed); }
};

TEST_F(ParticleSystemNodeTest, EmissionFollowsTheIntervalAndStopsAtTheMaximum)
{
    const struct {
        const char* name;
        float maximum;
        int32_t live;
    } rows[] = {
        { "room for both", 100, 2 },
        { "the maximum takes the rest off in one step", 1, 1 },
    };
    for (const auto& row : rows) {
        // Interval = life time / maximum; one of 10 ms for the first row.
        ParticleSystemNode* node = system(row.maximum * 10, row.maximum);
        node->start();
        frame(16);
        EXPECT_EQ(node->liveCount(), row.live) << row.name;
        // Emission goes on while the accumulator is above 0: 16 − 10 − 10 = −4, which makes two
        // particles. With a maximum of 1 the second cannot be made, yet the accumulator still ends
        // at −4, so no backlog is left to burst out later.
        EXPECT_FLOAT_EQ(node->accumulator(), -4) << row.name;
        node->stop(true);
    }
}

TEST_F(ParticleSystemNodeTest, IntervalsThatAreNotPositiveEmitNothingAndEnd)
{
    // 1000 / 0 is an infinite interval, so only the duration of 100 can end this system; two
    // frames of 60 pass it.
    ParticleSystemNode* none = system(1000, 0, 100);
    none->start();
    EXPECT_TRUE(none->isRunning()) << "an infinite interval still starts";
    frame(60);
    EXPECT_EQ(none->liveCount(), 0);
    frame(60);
    EXPECT_FALSE(none->isRunning()) << "a timed system completes when its duration is spent";

    // A running system reconfigured to a life time of 0 has an interval of
    // 0: its update returns with nothing emitted.
    ParticleSystemNode* running = system(1000, 10);
    running->start();
    frame(150);
    running->configure(std::vector<float> { 10, 0 });
    EXPECT_EQ(running->emissionInterval(), 0);
    // Taken after the reconfiguration, so the comparison covers only what the 16 ms update does.
    const int32_t before = running->liveCount();
    frame(16);
    EXPECT_EQ(running->liveCount(), before);
    EXPECT_EQ(running->accumulator(), 0);
    running->stop(true);
}

TEST_F(ParticleSystemNodeTest, ConfigurationEmitsAtOnceAndIgnoresUnknownIndexes)
{
    ParticleSystemNode* node = system(1000, 4);
    // Index 35 emits the given number at once, without start(); 10 are asked for and the maximum
    // of 4 caps them.
    node->configure(std::vector<float> { 35, 10 });
    EXPECT_EQ(node->liveCount(), 4);
    // 36, −1, NaN and 1e20 name no property. Each is skipped together with its value, so the pairs
    // stay aligned and the last one, 3 with 8, still takes effect.
    node->configure(std::vector<float> { 36, 1, -1, 2, NAN, 3, 1e20f, 4, 3, 8 });
    EXPECT_EQ(node->maxParticles(), 8);
    node->configure(std::vector<float> { 3, 1e9f });
    EXPECT_EQ(node->maxParticles(), ParticleSystemNode::kParticleLimit);
}

TEST_F(ParticleSystemNodeTest, ATimedSystemStopsEmittingThenCompletes)
{
    // Five frames of 100 use up the duration of 500 exactly. The system then waits for the
    // particles already out, and the two further frames outlast their life time of 100.
    ParticleSystemNode* node = system(100, 10, 500);
    node->start();
    int32_t most = 0;
    for (int step = 0; step < 5; ++step) {
        frame(100);
        most = std::max(most, node->liveCount());
    }
    EXPECT_EQ(node->remainingDuration(), 0);
    EXPECT_GT(most, 0);
    EXPECT_TRUE(node->isRunning()) << "the last particles still live";
    frame(100);
    frame(100);
    EXPECT_EQ(node->liveCount(), 0);
    EXPECT_FALSE(node->isRunning());
    EXPECT_FALSE(UpdateCallbackList::shared().contains(node));
}

TEST_F(ParticleSystemNodeTest, StopKeepsOrDeletesTheParticles)
{
    for (int clear : { 0, 1 }) {
        ParticleSystemNode* node = system(1000, 10);
        // Indexes 31 to 34 are the emitter's x, y, width and height; the 5 × 5 area gives the node
        // a mask that clearing has to take away.
        node->configure(std::vector<float> { 9, 100, 12, 0, 31, 0, 32, 0, 33, 5, 34, 5 });
        node->start();
        frame(30);
        ASSERT_GT(node->liveCount(), 0);
        // Copied as a value, since the particle itself may be gone or changed after the command.
        const float x = node->liveParticles()[0].x;
        run(CommandWriter().command(903).integers({ node->id(), clear }));
        EXPECT_FALSE(node->isRunning());
        EXPECT_FALSE(UpdateCallbackList::shared().contains(node));
        frame(30);
        if (clear) {
            EXPECT_EQ(node->liveCount(), 0);
            EXPECT_TRUE(node->maskRect().isEmpty()) << "the emitter's mask goes with the particles";
        } else {
            ASSERT_GT(node->liveCount(), 0);
            EXPECT_EQ(node->liveParticles()[0].x, x) << "kept particles no longer move";
        }
    }
}

TEST_F(ParticleSystemNodeTest, ParticlesMoveByGravityAndSpeed)
{
    ParticleSystemNode* node = system(10000, 1);
    // Emitter at (5, 0), speed 50 at 0 degrees, gravity 100 down.
    node->configure(std::vector<float> { 0, 5, 8, 50, 7, 100, 35, 1 });
    ASSERT_EQ(node->liveCount(), 1);
    node->start();
    frame(1000);
    const Particle& particle = node->liveParticles()[0];
    EXPECT_FLOAT_EQ(particle.x, 55);
    // One step of a second adds 100 to the downward speed first and then moves by it, giving 100;
    // the exact formula for constant acceleration would give 50. The result therefore depends on
    // the step length.
    EXPECT_FLOAT_EQ(particle.y, 100);
    EXPECT_FLOAT_EQ(particle.age, 1000);
    node->stop(true);
}

TEST_F(ParticleSystemNodeTest, BoundsAreTheEmitterBoundsOrTheParticlesUnion)
{
    ParticleSystemNode* node = system(10000, 2);
    node->configure(std::vector<float> { 35, 1 });
    EXPECT_TRUE(node->measureContentBounds().isEmpty()) << "no bitmap data, no particle bounds";
    node->bindBitmapData(list().createBitmapData());
    // One particle of scale 1 at (0, 0): its 10 × 10 quad is centred there.
    const NodeRect bounds = node->measureContentBounds();
    // The quad reaches from −5 to 5, and the bounds add 1 on each side: −6 with a size of 12.
    EXPECT_EQ(bounds, (NodeRect { -6, -6, 12, 12 }));
    node->configure(std::vector<float> { 31, 1, 32, 2, 33, 0, 34, 4 });
    EXPECT_EQ(node->measureContentBounds(), bounds) << "emitter bounds of width 0 fall back to the particles";
    node->configure(std::vector<float> { 33, 3 });
    EXPECT_EQ(node->measureContentBounds(), (NodeRect { 1, 2, 3, 4 }));
    EXPECT_EQ(node->maskRect(), (NodeRect { 1, 2, 3, 4 }));
}

// A node deleted while its updater is being called, or between two
// updaters, is not touched again.
TEST_F(ParticleSystemNodeTest, DeletingASystemRemovesItsUpdater)
{
    // The order of the three registrations is the point: first, then the deleting callback, then
    // second, so the second node is gone before its turn comes in the same frame.
    ParticleSystemNode* first = system(1000, 10);
    ParticleSystemNode* second = system(1000, 10);
    const int secondId = second->id();
    first->start();
    // Runs between the two systems' updaters and deletes the second.
    UpdateCallbackList::shared().add(nullptr, [this, secondId](float) { run(CommandWriter().command(140).integer(secondId)); });
    second->start();
    ASSERT_EQ(UpdateCallbackList::shared().size(), 3u);
    frame(16);
    EXPECT_EQ(lookupNode(secondId), nullptr);
    EXPECT_GT(first->liveCount(), 0);
    // The callback has no node to be removed with, so it must be taken out by its null key before
    // the list can be empty.
    UpdateCallbackList::shared().remove(nullptr);
    run(CommandWriter().command(140).integer(first->id()));
    EXPECT_EQ(UpdateCallbackList::shared().size(), 0u);
}

} // namespace
} // namespace ostrel::test
