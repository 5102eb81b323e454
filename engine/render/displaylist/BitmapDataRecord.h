#pragma once

#include "engine/render/gl/WebGLTexture.h"
#include "engine/script/ScriptRefs.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel {

class BitmapDataRecord;
class NativeBitmapData;

// The shared handle of a bitmap-data record: the record, or null once it is
// deleted, and a count of the holders (the record itself, its script object,
// the nodes that show it and the queued releases). Nodes and script objects
// read the record through the handle, so none of them is left holding a
// freed record.
struct BitmapDataHandle {
    BitmapDataRecord* record = nullptr;
    int32_t refCount = 0;
};

// One counted reference to a handle; the handle is freed with its last
// reference.
class BitmapDataRef {
public:
    BitmapDataRef() = default;
    explicit BitmapDataRef(BitmapDataHandle* handle) : m_handle(handle) { if (m_handle) ++m_handle->refCount; }
    BitmapDataRef(const BitmapDataRef& other) : BitmapDataRef(other.m_handle) { }
    BitmapDataRef(BitmapDataRef&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) { }
    BitmapDataRef& operator=(BitmapDataRef other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~BitmapDataRef() { reset(); }

    void reset();
    BitmapDataHandle* handle() const { return m_handle; }
    // The live record, or null when there is none or it was deleted.
    BitmapDataRecord* record() const { return m_handle ? m_handle->record : nullptr; }

private:
    BitmapDataHandle* m_handle = nullptr;
};

// Where a record's texture comes from.
struct CompressedTextureData {
    std::vector<uint8_t> bytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t level = 0;
    int32_t internalFormat = 0;
};

// Where a record's picture sits in the renderer's texture atlas: the page,
// the page's generation when it was placed there (a reused page has a new
// one) and the picture's rectangle in the page.
struct AtlasSlot {
    static constexpr int32_t kNotPlaced = -1;
    // A picture the atlas does not take (too large, not 8-bit RGBA).
    static constexpr int32_t kOwnTexture = -2;

    int32_t page = kNotPlaced;
    uint32_t generation = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The source of one texture that nodes refer to by id. It lives in the
// display list's bitmap-data table from its NativeBitmapData's constructor
// until command 172 or the flush after the script object is finalized; only
// DisplayList makes and deletes records. Main thread only.
class BitmapDataRecord {
public:
    // Source kinds.
    static constexpr int32_t kNoSource = -1;
    static constexpr int32_t kImageSource = 0;
    static constexpr int32_t kRenderBufferSource = 1;
    static constexpr int32_t kCompressedSource = 2;
    // Command 166's kind that sets the alpha-mask id instead of the source.
    static constexpr int32_t kAlphaMaskKind = 3;

    BitmapDataRecord();
    ~BitmapDataRecord();
    BitmapDataRecord(const BitmapDataRecord&) = delete;
    BitmapDataRecord& operator=(const BitmapDataRecord&) = delete;

    int32_t id() const { return m_id; }
    void setId(int32_t id) { m_id = id; }
    // A new reference to the record's handle.
    BitmapDataRef ref() const { return BitmapDataRef(m_handle); }
    BitmapDataHandle* handle() const { return m_handle; }

    int32_t kind() const { return m_kind; }
    int32_t value() const { return m_value; }
    int32_t alphaMaskId() const { return m_alphaMaskId; }
    // Command 166.
    void setSource(int32_t kind, int32_t value);
    // The script's addCompressTextureData.
    void setCompressedData(CompressedTextureData data);
    const CompressedTextureData* compressedData() const { return m_compressed.get(); }
    // Frees the compressed bytes once the texture holds them.
    void releaseCompressedData() { m_compressed.reset(); }

    // The renderer's texture of the record, made on first draw; it goes with
    // the record (so a render buffer's texture loses the reference the
    // record took on it).
    WebGLTexture* texture() const { return m_texture.get(); }
    void setTexture(WebGLTexture* texture) { m_texture.reset(texture); }

    // The record's place in the texture atlas; a new source drops it.
    const AtlasSlot& atlasSlot() const { return m_atlasSlot; }
    void setAtlasSlot(const AtlasSlot& slot) { m_atlasSlot = slot; }

    NativeBitmapData* scriptObject() const { return m_scriptObject; }
    void setScriptObject(NativeBitmapData* object) { m_scriptObject = object; }

    // Ids of the bitmap nodes on stage that show the record.
    const std::vector<int32_t>& users() const { return m_users; }
    void addUser(int32_t nodeId) { m_users.push_back(nodeId); }
    // Removes the first equal id.
    void removeUser(int32_t nodeId);

private:
    BitmapDataHandle* m_handle = nullptr;
    int32_t m_id = 0;
    int32_t m_kind = kNoSource;
    int32_t m_value = -1;
    int32_t m_alphaMaskId = -1;
    std::unique_ptr<CompressedTextureData> m_compressed;
    ObjectRef<WebGLTexture> m_texture;
    AtlasSlot m_atlasSlot;
    NativeBitmapData* m_scriptObject = nullptr;
    std::vector<int32_t> m_users;
};

} // namespace ostrel
