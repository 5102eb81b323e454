#pragma once

#include "engine/runtime/NativeContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ostrel {

// One script of the block: the name under which it is evaluated and where its
// text lies in the inflated block. The text is `length` bytes and is followed
// by a NUL.
struct BuiltinScriptEntry {
    const char* name;
    uint32_t offset;
    uint32_t length;
};

// The built-in scripts as stored in the program: one zlib stream that inflates
// to `inflatedSize` bytes holding the scripts back to back.
struct BuiltinScriptBlock {
    const unsigned char* compressed;
    size_t compressedSize;
    size_t inflatedSize;
    const BuiltinScriptEntry* entries;
    size_t entryCount;
};

// The block that the build generated from engine/runtime/scripts (the XML
// parser, the browser environment and the WeChat-style environment).
const BuiltinScriptBlock& compiledBuiltinScriptBlock();

// Reads a built-in script block: inflates it into one buffer and gives each
// script's name and text. The runtime inflates the block at every launch and
// releases it once its scripts have run.
//
// Thread: main thread only.
class BuiltinScripts : public BuiltinScriptSource {
public:
    // The block must outlive this object.
    explicit BuiltinScripts(const BuiltinScriptBlock& block = compiledBuiltinScriptBlock());

    // The reader of the compiled block, for the runtime to install with
    // NativeContext::setBuiltinScriptSource.
    static BuiltinScripts& compiled();

    // Inflates the block (again, when it already is). False, with an ERROR
    // line and nothing kept, when the stream does not inflate to exactly the
    // block's size or a script does not end with its NUL inside the block.
    bool inflate() override;
    // The text of the script with that name, valid until release() or the
    // next inflate(); empty when the block is not inflated or has no such
    // script.
    [[nodiscard]] std::string_view script(std::string_view name) const override;
    void release() override;

    [[nodiscard]] bool isInflated() const { return m_buffer != nullptr; }
    [[nodiscard]] size_t count() const { return m_block.entryCount; }
    // The name of the script at that place in the block; null out of range.
    [[nodiscard]] const char* name(size_t index) const;
    // The text of the script at that place; empty when not inflated or out of
    // range.
    [[nodiscard]] std::string_view text(size_t index) const;

private:
    [[nodiscard]] bool entriesFit() const;

    const BuiltinScriptBlock& m_block;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace ostrel
