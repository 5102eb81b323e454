#pragma once

#include "engine/script/ScriptObject.h"

#include <cstdint>

namespace ostrel {

class DisplayNode;
class ScriptClass;

// The script class "NrNode": `new NrNode(typeCode)` makes a node of the
// display list (see createNode); the read-only property "nativeId" is the
// node's id, or −1 when there is no node (an unknown type code, a stage
// before nrInit, or a node already deleted). Main thread only.
extern const ScriptClass kNrNodeClass;

// The native side of an NrNode. The node is not owned: command 140 may delete
// it first (and then detaches it from this object). When this object goes
// (its wrapper finalized), the node is marked released and queued for the
// display list's next flush, or deleted at once when no list exists.
class NrNode : public ScriptObject {
public:
    explicit NrNode(int32_t typeCode);
    ~NrNode() override;

    DisplayNode* node() const { return m_node; }
    int32_t nativeId() const;
    // The node was deleted before this object.
    void detachNode() { m_node = nullptr; }

private:
    DisplayNode* m_node = nullptr;
};

} // namespace ostrel
