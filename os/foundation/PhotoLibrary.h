#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Whether the user lets the app add pictures to the library.
enum class PhotoLibraryAccess { Authorized, Denied };

// What the user lets the app read from the library, numbered as the
// platform numbers it.
enum class PhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

// The kind of an asset, as its file's extension tells.
enum class PhotoAssetMediaType { Unknown, Image, Video };

// One picture or video of the library: a file of the album folder.
struct PhotoAsset {
    std::string localIdentifier; // the file's name in the album
    PhotoAssetMediaType mediaType = PhotoAssetMediaType::Unknown;
    std::string path;
};

// One stored form of an asset's data; here the asset's own file.
struct PhotoAssetResource {
    std::string assetLocalIdentifier;
    std::string originalFilename;
    std::string path;
};

struct PhotoDataRequestOptions {
    // Whether data kept only on a server may be fetched; everything here is
    // on the device, so it changes nothing.
    bool networkAccessAllowed = false;
};

// One change to the photo library: a new picture made from encoded image
// bytes (PNG, JPEG, GIF, BMP or WebP).
struct PhotoChangeRequest {
    std::vector<uint8_t> imageData;
};

// The user's photo library. It stands in as the folder "PhotoAlbum" in the
// sandbox's Library; each new picture is a new file there, and each picture
// or video file there is an asset.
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

    // Reading. The user's answer stands in as the setting
    // kAuthorizationSetting: "authorized", "limited", "denied" or
    // "restricted"; without it the user was never asked, and a request for
    // access is answered yes (and authorized from then on), as a user asked
    // for the first time would.
    static constexpr const char* kAuthorizationSetting = "photos.authorization";
    PhotoAuthorizationStatus authorizationStatus() const;
    // Answers on a later turn of the main run loop.
    void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler);
    // Forgets the answer a request got, as if the user was never asked.
    void resetAuthorizationForTesting() { m_askedAndAllowed.store(false); }

    // The pictures and videos of the album, by file name; files of other
    // kinds are no assets.
    std::vector<PhotoAsset> fetchAssets() const;
    // The asset of that identifier, or nothing when there is none. Only a
    // plain file name of the album is an identifier.
    std::optional<PhotoAsset> assetWithLocalIdentifier(const std::string& identifier) const;
    // The stored forms of the asset's data: its file, or none when the file
    // is gone.
    static std::vector<PhotoAssetResource> assetResources(const PhotoAsset& asset);

    // Reads a resource's data on a worker thread and hands it to `received`
    // in pieces of dataPieceSize() bytes, in order, on that thread; then
    // `completion` runs there exactly once, with an empty error when every
    // piece was delivered. Without read access (authorized or limited), or
    // when the file cannot be read, no further piece comes and the
    // completion carries the error.
    using DataReceived = std::function<void(const std::vector<uint8_t>& piece)>;
    using DataCompletion = std::function<void(const std::string& error)>;
    void requestDataForAssetResource(const PhotoAssetResource& resource, const PhotoDataRequestOptions& options,
        DataReceived received, DataCompletion completion);
    // The largest piece a data request hands out; at least 1 byte.
    size_t dataPieceSize() const { return m_dataPieceSize.load(); }
    void setDataPieceSize(size_t bytes) { m_dataPieceSize.store(bytes > 0 ? bytes : 1); }
    static constexpr size_t kDefaultDataPieceSize = 256 * 1024;

    // The older library's address of an asset:
    // "assets-library://asset/asset.<EXT>?id=<name>&ext=<EXT>", where name
    // and EXT are the file name's stem and extension.
    static std::string referenceURL(const PhotoAsset& asset);
    // The asset an address of that form names, or nothing.
    std::optional<PhotoAsset> assetForReferenceURL(const std::string& url) const;

    // The kind of file a name's extension stands for.
    static PhotoAssetMediaType mediaTypeForFileName(const std::string& name);

    // The folder that holds the pictures.
    static std::string albumDirectory();
    // The file name extension for encoded image bytes, or null when they are
    // not an image the library takes.
    static const char* imageExtension(const uint8_t* bytes, size_t size);

private:
    std::atomic<PhotoLibraryAccess> m_access { PhotoLibraryAccess::Authorized };
    std::atomic<size_t> m_dataPieceSize { kDefaultDataPieceSize };
    std::atomic<bool> m_askedAndAllowed { false };
};

} // namespace foundation
