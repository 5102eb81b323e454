#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace foundation {

// Whether the user lets the app add pictures to the library.
enum class PhotoLibraryAccess { Authorized, Denied };

// One change to the photo library: a new picture made from encoded image
// bytes (PNG, JPEG, GIF, BMP or WebP).
struct PhotoChangeRequest {
    std::vector<uint8_t> imageData;
};

// The user's photo library. It stands in as the folder "PhotoAlbum" in the
// sandbox's Library; each new picture is a new file there.
//
// Thread: callable from any thread; completions run on the main run loop.
class PhotoLibrary {
public:
    // (success, error text: empty on success).
    using Completion = std::function<void(bool success, const std::string& error)>;

    static PhotoLibrary& shared();

    // The user's answer to the app's request for access; Authorized until
    // changed. While access is denied every change fails with an error and
    // writes nothing, as when the user refused the permission prompt.
    PhotoLibraryAccess access() const { return m_access.load(); }
    void setAccess(PhotoLibraryAccess access) { m_access.store(access); }

    // Applies the change now and reports its outcome on a later turn of the
    // main run loop. Bytes that are not an image of a known kind change
    // nothing and fail.
    void performChanges(const PhotoChangeRequest& request, Completion completion);
    // Applies the change on the calling thread; the same outcome as above.
    [[nodiscard]] bool performChangesAndWait(const PhotoChangeRequest& request, std::string& error);

    // The folder that holds the pictures.
    static std::string albumDirectory();
    // The file name extension for encoded image bytes, or null when they are
    // not an image the library takes.
    static const char* imageExtension(const uint8_t* bytes, size_t size);

private:
    std::atomic<PhotoLibraryAccess> m_access { PhotoLibraryAccess::Authorized };
};

} // namespace foundation
