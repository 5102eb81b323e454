/*
 * Implements the counted handle through which holders reach a bitmap-data record, and the changes
 * of the record's source. The record owns one count itself, so the handle lasts until both the
 * record and the last holder are gone.
 */
#include "engine/render/displaylist/BitmapDataRecord.h"

#include <algorithm>

namespace ostrel {

void BitmapDataRef::reset()
{
    BitmapDataHandle* handle = std::exchange(m_handle, nullptr);
    if (handle && --handle->refCount == 0)
        delete handle;
}

BitmapDataRecord::BitmapDataRecord()
    : m_handle(new BitmapDataHandle { this, 1 })
{
}

BitmapDataRecord::~BitmapDataRecord()
{
    // Holders that outlive the record read it as gone.
    m_handle->record = nullptr;
    if (--m_handle->refCount == 0)
        delete m_handle;
}

// The alpha-mask kind changes only the mask id; kind, value, texture and atlas slot stay as they
// are.
void BitmapDataRecord::setSource(int32_t kind, int32_t value)
{
    // A new source needs a new texture.
    if (kind != kAlphaMaskKind) {
        m_texture.reset();
        m_atlasSlot = {};
    }
    if (kind == kNoSource) {
        m_kind = kNoSource;
        m_value = -1;
    } else if (kind == kAlphaMaskKind) {
        m_alphaMaskId = value;
    } else {
        m_kind = kind;
        m_value = value;
    }
}

void BitmapDataRecord::setCompressedData(CompressedTextureData data)
{
    m_compressed = std::make_unique<CompressedTextureData>(std::move(data));
    m_atlasSlot = {};
    m_kind = kCompressedSource;
    m_value = 0;
}

// Takes out one entry, so an id added twice stays listed once; an unknown id changes nothing.
void BitmapDataRecord::removeUser(int32_t nodeId)
{
    const auto it = std::find(m_users.begin(), m_users.end(), nodeId);
    if (it != m_users.end())
        m_users.erase(it);
}

} // namespace ostrel
