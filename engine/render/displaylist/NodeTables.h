#pragma once

#include "engine/base/HandleTable.h"

namespace ostrel {

class DisplayNode;
class FilterRecord;

// The process-wide tables that give nodes, filters and render buffers their
// ids. They are made empty on first use and live until the program exits, so
// nodes and filters that scripts still hold outlive the display list. A
// lookup fails (null) for 0, negative ids, ids past the table and freed
// slots; every operation by id does nothing then. Main thread only.
HandleTable& nodeTable();
HandleTable& filterTable();
HandleTable& renderBufferTable();

DisplayNode* lookupNode(int id);
FilterRecord* lookupFilter(int id);

} // namespace ostrel
