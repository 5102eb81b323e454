/*
 * Owns the single current display list and carries out deletions, either at once or when the
 * queues are flushed. Bitmap-data records belong to the list's own table, while nodes and filters
 * are looked up in tables outside it. Each delete function first unlinks whatever still refers to
 * the object, and ids that resolve to nothing are ignored. Shutdown flushes first and destroys the
 * list afterwards.
 */
#include "engine/render/displaylist/DisplayList.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/OpenGLRenderer.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/NativeFilter.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/SpriteNode.h"

#include <utility>

namespace ostrel {

namespace {

std::unique_ptr<DisplayList>& currentList()
{
    static std::unique_ptr<DisplayList> list;
    return list;
}

} // namespace

DisplayList::DisplayList() = default;

DisplayList::~DisplayList()
{
    flushPendingReleases();
    // Records still held by script objects go with the list: their ids name
    // slots of this list's table only.
    for (size_t index = 0; index < m_bitmapData.length(); ++index) {
        // Table ids start at 1, so slot 0 holds id 1. Freed slots still count in length(), hence
        // the lookup before deleting.
        const auto id = static_cast<int32_t>(index + 1);
        if (m_bitmapData.lookup(id))
            deleteBitmapData(id);
    }
}

DisplayList* DisplayList::current()
{
    return currentList().get();
}

bool DisplayList::create()
{
    if (currentList())
        return false;
    currentList() = std::make_unique<DisplayList>();
    return true;
}

void DisplayList::shutdown()
{
    // The list stays current while it flushes, so that nodes deleted by the
    // flush still find it; it is forgotten only once gone.
    if (DisplayList* list = currentList().get()) {
        // Flushed before reset() because unique_ptr clears its pointer before it deletes the
        // object: during the destructor current() is already null, and a node deleted then could
        // not queue its cache buffer.
        list->flushPendingReleases();
        currentList().reset();
    }
}

BitmapDataRecord* DisplayList::createBitmapData()
{
    auto* record = new BitmapDataRecord();
    record->setId(m_bitmapData.add(record));
    return record;
}

BitmapDataRecord* DisplayList::lookupBitmapData(int32_t id) const
{
    return static_cast<BitmapDataRecord*>(m_bitmapData.lookup(id));
}

void DisplayList::deleteBitmapData(int32_t id)
{
    BitmapDataRecord* record = lookupBitmapData(id);
    if (!record)
        return;
    // Users are stored as ids, not pointers, so a node that is already gone is simply skipped.
    for (int32_t user : record->users()) {
        if (DisplayNode* node = lookupNode(user))
            node->invalidate(true);
    }
    m_bitmapData.remove(id);
    delete record;
}

void DisplayList::deleteNode(int32_t id)
{
    DisplayNode* node = lookupNode(id);
    if (!node)
        return;
    if (node->ownerId() != node->id()) {
        logMessage(kLogError, "deleteNode: node %d belongs to node %d and goes only with it", id, node->ownerId());
        return;
    }
    DisplayNode::destroy(node);
}

void DisplayList::deleteFilter(int32_t id)
{
    FilterRecord* filter = lookupFilter(id);
    if (!filter)
        return;
    // The script object must drop its link before the record is freed, or it would keep a dangling
    // pointer.
    if (NativeFilter* object = filter->scriptObject())
        object->detachRecord();
    delete filter;
}

GraphicsNode* DisplayList::findGraphics(int32_t id) const
{
    DisplayNode* node = lookupNode(id);
    if (!node)
        return nullptr;
    if (node->kind() == kGraphicsNodeKind)
        return static_cast<GraphicsNode*>(node);
    // The kind decides the cast, so only these two kinds may reach a static_cast.
    if (node->kind() == kSpriteNodeKind)
        return static_cast<SpriteNode*>(node)->graphics();
    return nullptr;
}

void DisplayList::flushPendingReleases()
{
    // Deleting may queue more (a node's cache render buffer): each list is
    // taken whole before it runs.
    for (BitmapDataRef& handle : std::exchange(m_pendingBitmapData, {})) {
        if (BitmapDataRecord* record = handle.record())
            deleteBitmapData(record->id());
    }
    // Entries queued while a list runs land in the emptied member and wait for the next flush.
    // Render buffers are taken last, so those queued by nodes deleted here still go in this one.
    for (int32_t id : std::exchange(m_pendingNodes, {})) {
        if (DisplayNode* node = lookupNode(id); node && node->isReleased())
            deleteNode(id);
    }
    for (int32_t id : std::exchange(m_pendingFilters, {})) {
        if (FilterRecord* filter = lookupFilter(id); filter && filter->isReleased())
            deleteFilter(id);
    }
    for (int32_t id : std::exchange(m_pendingRenderBuffers, {})) {
        if (m_renderBufferDeleter)
            m_renderBufferDeleter(id);
    }
}

void nrShutdown()
{
    CustomFontMap::clear();
    // Destroying the list can still call the render-buffer deleter, so the renderer is shut down
    // after it.
    DisplayList::shutdown();
    OpenGLRenderer::shutdown();
}

} // namespace ostrel
