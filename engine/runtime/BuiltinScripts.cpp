/*
 * Inflates the zlib block of built-in scripts into one buffer and hands out views into it, by name
 * or by place. Until inflate() has succeeded, lookups give empty views. release() and a further
 * inflate() free the buffer, so views taken earlier must no longer be used.
 */
#include "engine/runtime/BuiltinScripts.h"

#include "engine/base/Log.h"

#include <zlib.h>

#include <new>

namespace ostrel {

BuiltinScripts::BuiltinScripts(const BuiltinScriptBlock& block)
    : m_block(block)
{
}

BuiltinScripts& BuiltinScripts::compiled()
{
    static BuiltinScripts scripts;
    return scripts;
}

bool BuiltinScripts::inflate()
{
    // Dropping the old buffer first means two never exist at once, and a failure below leaves the
    // object empty.
    release();
    const size_t size = m_block.inflatedSize;
    // With nothrow, a lack of memory arrives as null and becomes a false result instead of an
    // exception.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size == 0 ? 1 : size]);
    if (!buffer) {
        logMessage(kLogError, "BuiltinScripts: no memory for %zu bytes", size);
        return false;
    }
    uLongf written = static_cast<uLongf>(size);
    const int result = uncompress(reinterpret_cast<Bytef*>(buffer.get()), &written, m_block.compressed,
        static_cast<uLong>(m_block.compressedSize));
    // A stream that is too long fails in zlib; one that is too short returns Z_OK, and only the
    // size comparison catches it.
    if (result != Z_OK || written != size) {
        logMessage(kLogError, "BuiltinScripts: the script block does not inflate (zlib %d, %lu of %zu bytes)", result,
            static_cast<unsigned long>(written), size);
        return false;
    }
    // entriesFit() reads m_buffer, so the buffer moves in before the check and is dropped again if
    // it fails.
    m_buffer = std::move(buffer);
    if (!entriesFit()) {
        logMessage(kLogError, "BuiltinScripts: a script lies outside the block or has no NUL");
        m_buffer.reset();
        return false;
    }
    return true;
}

// Every script must end with its NUL inside the block, so a script's text is
// never read past the buffer.
bool BuiltinScripts::entriesFit() const
{
    for (size_t i = 0; i < m_block.entryCount; ++i) {
        const BuiltinScriptEntry& entry = m_block.entries[i];
        // Widened before adding, so a 64-bit size_t cannot wrap. With offset 10 and length 5, end
        // is 15: the NUL must be there and the block must hold at least 16 bytes.
        const size_t end = size_t { entry.offset } + entry.length;
        if (end >= m_block.inflatedSize || m_buffer[end] != '\0')
            return false;
    }
    return true;
}

std::string_view BuiltinScripts::script(std::string_view name) const
{
    // The first match wins if a name occurs twice.
    for (size_t i = 0; i < m_block.entryCount; ++i) {
        if (name == m_block.entries[i].name)
            return text(i);
    }
    return {};
}

void BuiltinScripts::release()
{
    m_buffer.reset();
}

const char* BuiltinScripts::name(size_t index) const
{
    return index < m_block.entryCount ? m_block.entries[index].name : nullptr;
}

std::string_view BuiltinScripts::text(size_t index) const
{
    if (!m_buffer || index >= m_block.entryCount)
        return {};
    const BuiltinScriptEntry& entry = m_block.entries[index];
    return std::string_view(m_buffer.get() + entry.offset, entry.length);
}

} // namespace ostrel
