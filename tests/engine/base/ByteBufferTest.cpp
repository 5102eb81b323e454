/*
 * Checks a buffer that owns its bytes: how it copies, adopts, hands over and drops them. An empty
 * buffer has a null data pointer and size 0, and the tests reach that state by assigning nothing,
 * by a failed assign, by being moved from and by consuming everything.
 */
#include "engine/base/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

using ostrel::ByteBuffer;

std::string contents(const ByteBuffer& buffer)
{
    return buffer.isEmpty() ? std::string() : std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

ByteBuffer bufferOf(const std::string& text)
{
    ByteBuffer buffer;
    EXPECT_TRUE(buffer.assign(text.data(), text.size()));
    return buffer;
}

TEST(ByteBufferTest, AssignCopiesAndZeroLengthLeavesEmpty)
{
    std::string source = "hello";
    ByteBuffer buffer = bufferOf(source);
    source[0] = 'j';
    EXPECT_EQ(contents(buffer), "hello");

    EXPECT_TRUE(buffer.assign("x", 0));
    EXPECT_TRUE(buffer.isEmpty());
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.size(), 0u);

    buffer = bufferOf("data");
    // A failed assign doesn't keep the old bytes: "data" is gone afterwards.
    EXPECT_FALSE(buffer.assign(nullptr, 4)) << "no bytes to copy is a failure";
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ByteBufferTest, AssignFromItsOwnBytes)
{
    ByteBuffer buffer = bufferOf("0123456789");
    // The source lies inside the buffer's own allocation, so the old bytes must stay readable
    // until the four from offset 3 have been copied.
    ASSERT_TRUE(buffer.assign(buffer.data() + 3, 4));
    EXPECT_EQ(contents(buffer), "3456");
}

TEST(ByteBufferTest, MoveAndSwapTransferOwnership)
{
    ByteBuffer a = bufferOf("first");
    ByteBuffer b;
    b.moveFrom(a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(contents(b), "first");

    ByteBuffer c = std::move(b);
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(contents(c), "first");

    ByteBuffer d = bufferOf("second");
    c.swap(d);
    EXPECT_EQ(contents(c), "second");
    EXPECT_EQ(contents(d), "first");
    // exchange has the same effect as swap, so it undoes the swap above.
    c.exchange(d);
    EXPECT_EQ(contents(c), "first");
    EXPECT_EQ(contents(d), "second");

    d = std::move(c);
    EXPECT_EQ(contents(d), "first");
    EXPECT_TRUE(c.isEmpty());
}

TEST(ByteBufferTest, AdoptTakesMallocdBytes)
{
    auto* bytes = static_cast<char*>(std::malloc(3));
    std::memcpy(bytes, "abc", 3);
    ByteBuffer buffer = bufferOf("old");
    // The buffer takes over the malloc'd block itself, as the equal pointers below show, and drops
    // "old". From here on the test must not free bytes.
    buffer.adopt(bytes, 3);
    EXPECT_EQ(buffer.data(), reinterpret_cast<uint8_t*>(bytes));
    EXPECT_EQ(contents(buffer), "abc");
    buffer.clear();
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(ByteBufferTest, ConsumeDropsBytesFromTheFront)
{
    struct Case {
        size_t n;
        std::string expected;
    };
    // Consuming 3 of 10 bytes moves the other 7 to the start of the same allocation. A count past
    // the end, such as 25, empties the buffer just as 10 does.
    const Case cases[] = {{0, "0123456789"}, {3, "3456789"}, {9, "9"}, {10, ""}, {25, ""}};
    for (const Case& c : cases) {
        ByteBuffer buffer = bufferOf("0123456789");
        const uint8_t* allocation = buffer.data();
        buffer.consume(c.n);
        EXPECT_EQ(contents(buffer), c.expected) << "consume " << c.n;
        if (!c.expected.empty())
            EXPECT_EQ(buffer.data(), allocation) << "the allocation is kept";
        else
            EXPECT_EQ(buffer.data(), nullptr);
    }
}

} // namespace
