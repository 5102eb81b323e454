#pragma once

#include <cstddef>
#include <memory>

namespace ostrel {

class FontFace;
struct FontKey;

// The canvas text's font faces, one per distinct key, kept for the process
// until clearFontCache; measuring and drawing the same font after the first
// time makes no font.
//
// Thread: main thread only; process-wide and unlocked.
class FontCache {
public:
    // The cached face of an equal key, else a face made now and cached. Never
    // null. Text commands keep the face they were made with, so a face stays
    // valid for a command recorded before the cache was cleared.
    [[nodiscard]] static std::shared_ptr<const FontFace> get(const FontKey& key);
    [[nodiscard]] static size_t size();
};

// Forgets every cached face; then, when text was drawn since the last clear,
// deletes the text texture, frees the text bitmap and empties the font-file
// cache, whose files leave the platform's fonts with their last face. The
// runtime's stop and the player's low-memory path call it, on the main
// thread with a GL context of the engine's sharegroup current.
void clearFontCache();

} // namespace ostrel
