/*
 * Holds one function-local static handle table per kind of object and finds nodes and filters in
 * them by id.
 */
#include "engine/render/displaylist/NodeTables.h"

namespace ostrel {

HandleTable& nodeTable()
{
    static HandleTable table;
    return table;
}

HandleTable& filterTable()
{
    static HandleTable table;
    return table;
}

HandleTable& renderBufferTable()
{
    static HandleTable table;
    return table;
}

DisplayNode* lookupNode(int id)
{
    // The cast requires that nodeTable holds DisplayNode pointers only.
    return static_cast<DisplayNode*>(nodeTable().lookup(id));
}

FilterRecord* lookupFilter(int id)
{
    return static_cast<FilterRecord*>(filterTable().lookup(id));
}

} // namespace ostrel
