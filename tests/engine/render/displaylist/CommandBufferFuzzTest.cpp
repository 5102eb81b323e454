/*
 * Runs ten thousand random command batches through CommandBufferReader and checks that the node
 * tree stays consistent. BatchGenerator builds word lists from a pool of ids that the fixture
 * fills with new nodes, filters and bitmaps; the test copies a batch, sometimes cut short, into a
 * buffer of exactly that size and runs it. Every hundredth batch the nodes are measured and their
 * links checked. The random stream, the id pool and the display list carry over between batches,
 * so a failure can depend on all the batches before it.
 */
#include "engine/render/displaylist/DisplayListTestFixture.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/BitmapNode.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/MeshNode.h"
#include "engine/render/displaylist/NativeBitmapData.h"
#include "engine/render/displaylist/NativeFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>

namespace ostrel::test {
namespace {

// An id added here also needs its length in expectedArguments, unless one word after the target is
// right for it.
constexpr int32_t kCommands[] = { 2, 3, 4, 5, 101, 102, 103, 104, 105, 106, 107, 108, 114, 115, 116, 117, 118, 124, 125,
    126, 127, 128, 131, 134, 135, 136, 137, 140, 142, 144, 145, 146, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157,
    158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180,
    901, 903, 904 };
constexpr int kTypeCodes[] = { 0, 1, 7, 8, 9, 10, 11, 12, 13, 14 };

// Random batches over a pool of live nodes, filters and bitmap data: mostly
// real commands with ids from the pool, counts that fit or not, odd floats
// (NaN, infinities, huge values), stray words, lying headers and byte
// lengths that cut the last word.
class BatchGenerator {
public:
    explicit BatchGenerator(uint32_t seed) : m_random(seed) { }

    // A batch of no commands is just the two header words. Word 0, where CommandWriter puts the
    // command count, stays 0. The pool must not be empty, since id() picks an index up to its size
    // minus one.
    std::vector<uint32_t> make(const std::vector<int32_t>& ids)
    {
        m_ids = &ids;
        std::vector<uint32_t> words { 0, 0 };
        const int commands = pick(0, 12);
        for (int i = 0; i < commands; ++i)
            appendCommand(words);
        words[1] = header(words.size());
        return words;
    }

    // How many of the batch's bytes the reader is given.
    size_t byteLength(size_t words)
    {
        // One batch in ten is cut at a random byte: five words give 0 to 20 bytes, and 18 leaves
        // half of the last word.
        const int choice = pick(0, 9);
        if (choice == 0)
            return static_cast<size_t>(pick(0, static_cast<int>(words * 4)));
        return words * 4;
    }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

private:
    // Five times in eight this is the true length. Otherwise it is −5 to 3, where −5 wraps to
    // 4294967291, or up to 1000 words too long, or up to four too short but not below 0.
    uint32_t header(size_t words)
    {
        switch (pick(0, 7)) {
        case 0: return static_cast<uint32_t>(pick(-5, 3));
        case 1: return static_cast<uint32_t>(words + static_cast<size_t>(pick(1, 1000)));
        case 2: return static_cast<uint32_t>(std::max<int>(0, static_cast<int>(words) - pick(1, 4)));
        default: return static_cast<uint32_t>(words);
        }
    }

    int32_t id()
    {
        const int choice = pick(0, 9);
        if (choice == 0)
            return pick(-2, 2);
        if (choice == 1)
            return std::numeric_limits<int32_t>::max() - pick(0, 1);
        return (*m_ids)[static_cast<size_t>(pick(0, static_cast<int>(m_ids->size()) - 1))];
    }

    // Nine in ten counts are 0 to 8. The others are negative or huge, from 214748364 to
    // 2147483647, far beyond the words that follow.
    int32_t count()
    {
        const int choice = pick(0, 19);
        if (choice == 0)
            return -pick(1, 3);
        if (choice == 1)
            return std::numeric_limits<int32_t>::max() / pick(1, 10);
        return pick(0, 8);
    }

    // Ordinary values are eighths from −250 to 250, which a float holds exactly. ±3.0e38 is still
    // finite, but doubling it overflows to infinity.
    uint32_t number()
    {
        float value;
        switch (pick(0, 9)) {
        case 0: value = std::numeric_limits<float>::quiet_NaN(); break;
        case 1: value = pick(0, 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity(); break;
        case 2: value = pick(0, 1) ? 3.0e38f : -3.0e38f; break;
        case 3: value = 0; break;
        default: value = static_cast<float>(pick(-2000, 2000)) / 8.0f; break;
        }
        uint32_t word;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }

    uint32_t argument()
    {
        switch (pick(0, 5)) {
        case 0:
        case 4: return static_cast<uint32_t>(id());
        case 1: return static_cast<uint32_t>(count());
        case 2: return static_cast<uint32_t>(pick(-1, 3));
        default: return number();
        }
    }

    void appendCommand(std::vector<uint32_t>& words)
    {
        if (pick(0, 49) == 0) {
            words.push_back(static_cast<uint32_t>(pick(-10, 1000)));
            return;
        }
        // Tree changes come often and deletions seldom, so that the batches
        // work on grown trees.
        int32_t command = kCommands[pick(0, static_cast<int>(std::size(kCommands)) - 1)];
        // One command in four becomes 3 or 102, two to one. Of the other draws of 140, seven in
        // eight turn into 101.
        if (pick(0, 3) == 0)
            command = pick(0, 2) ? 3 : 102;
        else if (command == 140 && pick(0, 7) != 0)
            command = 101;
        words.push_back(static_cast<uint32_t>(command));
        words.push_back(static_cast<uint32_t>(id()));
        // Three strings packed as CommandWriter::string does it: eight characters take 8 / 4 + 1 =
        // 3 words, the last one all zero.
        if (command == 174) {
            for (int s = 0; s < 3; ++s) {
                const int length = pick(0, 9);
                std::string text;
                for (int c = 0; c < length; ++c)
                    text += pick(0, 1) ? ' ' : static_cast<char>('a' + pick(0, 3));
                std::vector<uint32_t> packed(text.size() / 4 + 1, 0);
                std::memcpy(packed.data(), text.data(), text.size());
                // No byte of this pattern is zero, so one string in ten has no end within its own
                // words.
                if (pick(0, 9) == 0)
                    std::fill(packed.begin(), packed.end(), 0x41414141u);
                words.insert(words.end(), packed.begin(), packed.end());
            }
            return;
        }
        if (command == 173 || command == 175 || command == 134 || command == 171 || command == 144 || command == 151
            || command == 901 || command == 904 || command == 153) {
            if (command == 173 || command == 153 || command == 171)
                words.push_back(static_cast<uint32_t>(command == 173 ? pick(-1, 3) : id()));
            const int32_t n = count();
            words.push_back(static_cast<uint32_t>(n));
            // The size is the index of the next word, so this zero makes the items start at an
            // even index, eight-byte aligned from the batch start. As the first command, 175 fills
            // words 2 to 4, the pad is word 5 and the items begin at 6.
            if ((command == 173 || command == 175) && words.size() % 2 == 1 && pick(0, 5) != 0)
                words.push_back(0);
            // A negative count writes no items and a huge one only 12, so the batch stays small
            // while its count lies. For 171, 2147483647 gives 12 * 10 = 120 words.
            const int items = std::clamp(n, 0, 12) * (command == 171 ? 10 : command == 173 || command == 175 || command == 153 ? 2 : 1);
            for (int i = 0; i < items; ++i)
                words.push_back(argument());
            return;
        }
        // Mostly the command's own length, sometimes a wrong one.
        const int extra = pick(0, 4) == 0 ? pick(0, 12) : expectedArguments(command);
        for (int i = 0; i < extra; ++i)
            words.push_back(argument());
    }

    // Words after the target id of the fixed-length commands.
    static int expectedArguments(int32_t command)
    {
        // Command 174 and the commands with a count return from appendCommand before they get
        // here.
        switch (command) {
        case 3: case 4: return 2;
        case 124: case 127: case 128: case 136: case 156: case 159: return 4;
        case 125: return 6;
        case 140: case 142: case 148: case 149: case 154: case 165: case 172: case 177: return 0;
        case 152: case 160: case 161: return 2;
        case 155: case 158: return 3;
        case 157: case 163: case 164: return 6;
        case 162: return 4;
        case 166: return 2;
        case 167: return 11;
        default: return 1;
        }
    }

    // All picks share this stream, so one pick more or less changes what comes after it. The
    // distribution may differ between standard libraries, so a seed repeats a run only with the
    // same one.
    std::mt19937 m_random;
    const std::vector<int32_t>* m_ids = nullptr;
};

class CommandBufferFuzzTest : public DisplayListTest {
protected:
    // Filters and bitmaps are released while the display list still exists; the base class then
    // releases the node objects and shuts the list down.
    void TearDown() override
    {
        for (ScriptObject* object : m_records)
            object->releaseRef();
        DisplayListTest::TearDown();
    }

    // Ids the batches aim at: live nodes of every kind, filters, bitmap data.
    std::vector<int32_t> refill()
    {
        std::vector<int32_t> ids;
        for (int typeCode : kTypeCodes) {
            if (DisplayNode* node = make(typeCode))
                ids.push_back(node->id());
        }
        auto* filter = new NativeFilter();
        auto* bitmap = new NativeBitmapData();
        m_records.push_back(filter);
        m_records.push_back(bitmap);
        ids.push_back(filter->nativeId());
        ids.push_back(bitmap->nativeId());
        return ids;
    }

    // Every node's parent lists it exactly once, every listed child names
    // its container, and no parent chain loops.
    void expectTreeSound()
    {
        HandleTable& table = nodeTable();
        for (size_t index = 0; index < table.length(); ++index) {
            DisplayNode* node = lookupNode(static_cast<int>(index + 1));
            if (!node)
                continue;
            if (ContainerNode* parent = node->parent()) {
                ASSERT_EQ(std::count(parent->children().begin(), parent->children().end(), node), 1) << "node " << node->id();
            }
            if (ContainerNode* container = node->asContainer()) {
                for (DisplayNode* child : container->children())
                    ASSERT_EQ(child->parent(), container) << "child of " << node->id();
            }
            // A node met twice fails the assertion, which also ends the walk; without it a loop of
            // parents would run for ever.
            std::set<DisplayNode*> seen;
            for (DisplayNode* up = node; up; up = up->parent())
                ASSERT_TRUE(seen.insert(up).second) << "cycle through " << node->id();
        }
    }

    // What the renderer asks of the nodes between batches.
    void measureAll()
    {
        // The results are dropped. The calls are made to bring out crashes and bad reads in
        // whatever state the batches left the nodes.
        HandleTable& table = nodeTable();
        for (size_t index = 0; index < table.length(); ++index) {
            DisplayNode* node = lookupNode(static_cast<int>(index + 1));
            if (!node)
                continue;
            (void)node->measureBounds();
            float x = 0, y = 0;
            node->globalToLocal(1, 1, x, y);
            if (node->kind() == kBitmapNodeKind)
                static_cast<BitmapNode*>(node)->buildNineSliceQuads();
            else if (node->kind() == kMeshNodeKind)
                static_cast<MeshNode*>(node)->buildDrawRecord();
        }
    }

    std::vector<ScriptObject*> m_records;
};

TEST_F(CommandBufferFuzzTest, TenThousandRandomBatchesLeaveASoundTree)
{
    // Errors are the expected answer to most batches; only their count would
    // slow the run.
    const int savedLevel = logLevel();
    setLogLevel(kLogAlways);
    BatchGenerator generator(20261214);
    std::vector<int32_t> ids = refill();
    for (int batch = 0; batch < 10000; ++batch) {
        // Batches 499, 999 and so on to 9999 add new nodes, 20 times in all. Old ids stay in the
        // pool even if their nodes are gone, so later batches can aim at dead ids too.
        if (batch % 500 == 499) {
            list().flushPendingReleases();
            const std::vector<int32_t> more = refill();
            ids.insert(ids.end(), more.begin(), more.end());
        }
        const std::vector<uint32_t> words = generator.make(ids);
        // Exactly the bytes given, so that a read past them is a fault the
        // address sanitizer sees.
        const size_t length = generator.byteLength(words.size());
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
        if (length)
            std::memcpy(bytes.get(), words.data(), length);
        CommandBufferReader(list(), bytes.get(), length).run();
        // The last of these is batch 9900; the check after the loop covers the 99 that follow.
        if (batch % 100 == 0) {
            measureAll();
            expectTreeSound();
            // An ASSERT in expectTreeSound returns only from that function, so the failure has to
            // be asked for here. Leaving by break rather than return lets the log level be
            // restored.
            if (HasFatalFailure())
                break;
        }
    }
    setLogLevel(savedLevel);
    expectTreeSound();
}

} // namespace
} // namespace ostrel::test
