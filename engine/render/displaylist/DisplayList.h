#pragma once

#include "engine/base/HandleTable.h"
#include "engine/render/displaylist/BitmapDataRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class DisplayNode;
class GraphicsNode;

// The native display list: the root stage, the bitmap-data records and the
// releases that wait for the end of the render pass. One list exists at a
// time, from nrInit to nrShutdown; nodes, filters and render buffers live in
// the process-wide tables and outlive it.
//
// Thread: main thread only.
class DisplayList {
public:
    DisplayList();
    // Flushes the pending releases, then deletes the bitmap-data records that
    // are left (their holders read them as gone).
    ~DisplayList();
    DisplayList(const DisplayList&) = delete;
    DisplayList& operator=(const DisplayList&) = delete;

    // The current list, or null before nrInit and after nrShutdown.
    static DisplayList* current();
    // Makes a list current; false (and nothing made) when one exists.
    static bool create();
    // Destroys the current list, if any.
    static void shutdown();

    DisplayNode* root() const { return m_root; }
    void setRoot(DisplayNode* root) { m_root = root; }

    // Bitmap data. A record is made for each NativeBitmapData.
    BitmapDataRecord* createBitmapData();
    BitmapDataRecord* lookupBitmapData(int32_t id) const;
    // Deletes the record: its user nodes are invalidated and every holder of
    // its handle reads it as gone. Unknown ids do nothing.
    void deleteBitmapData(int32_t id);

    // Deletes a node at once (command 140 and the flush). A node that another
    // node owns (a sprite's graphics) is refused with an ERROR line: only its
    // owner deletes it.
    void deleteNode(int32_t id);
    // Deletes a filter record at once (command 142 and the flush).
    void deleteFilter(int32_t id);
    // The graphics of a graphics node or of a sprite; null otherwise.
    GraphicsNode* findGraphics(int32_t id) const;

    // Releases that wait for flushPendingReleases.
    void queueBitmapDataRelease(BitmapDataRef handle) { m_pendingBitmapData.push_back(std::move(handle)); }
    void queueNodeRelease(int32_t id) { m_pendingNodes.push_back(id); }
    void queueFilterRelease(int32_t id) { m_pendingFilters.push_back(id); }
    void queueRenderBufferRelease(int32_t id) { m_pendingRenderBuffers.push_back(id); }
    // How a queued render buffer is deleted; set by the renderer that makes
    // render buffers. Without one, queued ids are dropped (none exist).
    void setRenderBufferDeleter(std::function<void(int32_t)> deleter) { m_renderBufferDeleter = std::move(deleter); }

    // Runs the four lists in order (bitmap data, nodes, filters, render
    // buffers) and empties them. A queued node or filter id is deleted only
    // while the object under it is marked released, so an id that was
    // deleted and handed to a new object meanwhile leaves the new one alone.
    void flushPendingReleases();

    size_t pendingNodeCount() const { return m_pendingNodes.size(); }
    size_t bitmapDataCount() const { return m_bitmapData.liveCount(); }

private:
    DisplayNode* m_root = nullptr;
    std::vector<BitmapDataRef> m_pendingBitmapData;
    std::vector<int32_t> m_pendingNodes;
    std::vector<int32_t> m_pendingFilters;
    std::vector<int32_t> m_pendingRenderBuffers;
    HandleTable m_bitmapData;
    std::function<void(int32_t)> m_renderBufferDeleter;
};

// Shuts the native display list down when the runtime stops: forgets the
// custom fonts and destroys the current list after flushing its releases.
void nrShutdown();

} // namespace ostrel
