#include "engine/base/HandleTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace ostrel {
namespace {

// Distinct even pointers for the table; never dereferenced.
void* fakeObject(std::size_t n)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>((n + 1) * 16));
}

void addObjects(HandleTable& table, std::size_t count, std::vector<int>* handles = nullptr)
{
    for (std::size_t i = 0; i < count; ++i) {
        int handle = table.add(fakeObject(table.length()));
        if (handles)
            handles->push_back(handle);
    }
}

TEST(HandleTableTest, FirstHandleIsOneAndTheTableTakes4096Slots)
{
    HandleTable table;
    int object = 0;
    EXPECT_EQ(table.add(&object), 1);
    EXPECT_EQ(table.capacity(), 4096u);
    EXPECT_EQ(table.lookup(1), &object);
    EXPECT_EQ(table.add(fakeObject(7)), 2);
    EXPECT_EQ(table.liveCount(), 2u);
}

TEST(HandleTableTest, FreedSlotsComeBackOnlyWhenFullAndMoreThan100AreFree)
{
    HandleTable table;
    addObjects(table, 4096);
    table.remove(5);
    table.remove(9);

    // Full but only 2 free: the table grows instead of reusing.
    EXPECT_EQ(table.add(fakeObject(5000)), 4097);
    EXPECT_EQ(table.capacity(), 8192u);
    addObjects(table, 8192 - 4097);
    ASSERT_EQ(table.length(), 8192u);

    // 100 more freed: 102 free slots, more than 100, so the oldest come back.
    for (int handle = 1000; handle < 1100; ++handle)
        table.remove(handle);
    EXPECT_EQ(table.add(fakeObject(6000)), 5);
    EXPECT_EQ(table.add(fakeObject(6001)), 9);
    EXPECT_EQ(table.lookup(5), fakeObject(6000));
    // Now exactly 100 are free: not more than 100, so the table grows again.
    EXPECT_EQ(table.add(fakeObject(6002)), 8193);
    EXPECT_EQ(table.capacity(), 16384u);
    EXPECT_EQ(table.liveCount(), 8192u - 100 + 1);
}

TEST(HandleTableTest, IgnoresZeroNegativeOutOfRangeAndDoubleRemoves)
{
    HandleTable table;
    std::vector<int> handles;
    addObjects(table, 4096, &handles);
    for (int bad : { 0, -1, -2147483647 - 1, 4097, 100000 })
        table.remove(bad);
    EXPECT_EQ(table.liveCount(), 4096u);

    // Removing twice must not put a slot on the free list twice, or the same
    // handle would later be handed to two objects.
    for (int handle = 1; handle <= 200; ++handle) {
        table.remove(handle);
        table.remove(handle);
    }
    EXPECT_EQ(table.liveCount(), 4096u - 200);
    std::set<int> reused;
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(reused.insert(table.add(fakeObject(9000 + i))).second) << "handed out twice, round " << i;
    EXPECT_EQ(*reused.begin(), 1);
    EXPECT_EQ(*reused.rbegin(), 100);
}

TEST(HandleTableTest, LookupRefusesStaleAndForeignHandles)
{
    HandleTable table;
    int a = 0;
    int b = 0;
    int ha = table.add(&a);
    int hb = table.add(&b);
    table.remove(ha);
    EXPECT_EQ(table.lookup(ha), nullptr);
    EXPECT_EQ(table.lookup(hb), &b);
    for (int bad : { 0, -1, -2147483647 - 1, hb + 1, 4096, 1000000 })
        EXPECT_EQ(table.lookup(bad), nullptr) << "handle " << bad;
    HandleTable empty;
    EXPECT_EQ(empty.lookup(1), nullptr);
    empty.remove(1);
    EXPECT_EQ(empty.liveCount(), 0u);
}

TEST(HandleTableTest, RefusesOddPointers)
{
    HandleTable table;
    char bytes[2] = {};
    void* odd = (reinterpret_cast<std::uintptr_t>(&bytes[0]) & 1) ? &bytes[0] : &bytes[1];
    EXPECT_EQ(table.add(odd), 0);
    EXPECT_EQ(table.liveCount(), 0u);
}

} // namespace
} // namespace ostrel
