#pragma once

// A current display list for the test, nodes made the way scripts make them
// (through native NrNode objects, so releasing one is its finalization), and
// batches run through the command reader.

#include "engine/render/displaylist/CommandBufferReader.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/NrNode.h"
#include "os/foundation/SystemLog.h"

#include "engine/render/displaylist/CommandWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::test {

class DisplayListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(DisplayList::create()); }

    void TearDown() override
    {
        for (NrNode* object : m_objects)
            object->releaseRef();
        m_objects.clear();
        DisplayList::shutdown();
    }

    // The node of a new NrNode of the type code (null when none is made).
    // The NrNode is held until finalize() or the end of the test.
    DisplayNode* make(int typeCode)
    {
        auto* object = new NrNode(typeCode);
        m_objects.push_back(object);
        return object->node();
    }
    template <class T>
    T* make(int typeCode) { return static_cast<T*>(make(typeCode)); }

    // Finalizes the NrNode of a node made by make(), as the script engine
    // does when it collects the wrapper.
    void finalize(DisplayNode* node)
    {
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
            if ((*it)->node() == node) {
                (*it)->releaseRef();
                m_objects.erase(it);
                return;
            }
        }
        FAIL() << "no script object holds the node";
    }

    void run(const CommandWriter& writer)
    {
        const std::vector<uint32_t> words = writer.finish();
        CommandBufferReader(*DisplayList::current(), words.data(), words.size() * 4).run();
    }

    DisplayList& list() { return *DisplayList::current(); }

    foundation::SystemLogCapture log;

private:
    std::vector<NrNode*> m_objects;
};

} // namespace ostrel::test
