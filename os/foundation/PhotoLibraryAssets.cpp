/*
 * Answers what the photo album holds and who may read it, and delivers an asset's bytes in pieces.
 * The file name is the asset's identifier: listing, lookup by identifier and lookup by reference
 * URL all end in assetWithLocalIdentifier, which decides what counts as an asset. The
 * authorization status comes from the settings first and from the m_askedAndAllowed flag second.
 * Data requests check that status up front, then read on the global queue.
 */
#include "os/foundation/PhotoLibrary.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/Settings.h"
#include "os/foundation/UrlEncoding.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

// Reading the library: who may, which files are assets, and their data in
// pieces.

namespace foundation {
namespace {

std::string lowerExtension(const std::string& name)
{
    std::string extension = std::filesystem::path(name).extension().string();
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char can give for bytes above 127.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A name that stays inside the album: no folder part, no "." or "..".
bool isPlainFileName(const std::string& name)
{
    // A NUL is refused because system calls end a path there, so the file opened would not be the
    // name checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool mayRead(PhotoAuthorizationStatus status)
{
    return status == PhotoAuthorizationStatus::Authorized || status == PhotoAuthorizationStatus::Limited;
}

} // namespace

PhotoAssetMediaType PhotoLibrary::mediaTypeForFileName(const std::string& name)
{
    const std::string extension = lowerExtension(name);
    for (const char* image : { ".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".heic" }) {
        if (extension == image)
            return PhotoAssetMediaType::Image;
    }
    for (const char* video : { ".mov", ".mp4", ".m4v" }) {
        if (extension == video)
            return PhotoAssetMediaType::Video;
    }
    return PhotoAssetMediaType::Unknown;
}

PhotoAuthorizationStatus PhotoLibrary::authorizationStatus() const
{
    const std::string answer = Settings::shared().stringForKey(kAuthorizationSetting);
    if (answer == "authorized")
        return PhotoAuthorizationStatus::Authorized;
    if (answer == "limited")
        return PhotoAuthorizationStatus::Limited;
    if (answer == "denied")
        return PhotoAuthorizationStatus::Denied;
    if (answer == "restricted")
        return PhotoAuthorizationStatus::Restricted;
    // Reached when the setting holds none of the four exact words, so a setting outranks what
    // requestAuthorization stored.
    return m_askedAndAllowed.load() ? PhotoAuthorizationStatus::Authorized : PhotoAuthorizationStatus::NotDetermined;
}

void PhotoLibrary::requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler)
{
    PhotoAuthorizationStatus status = authorizationStatus();
    // Nobody is asked on this desktop: a user never asked says yes.
    if (status == PhotoAuthorizationStatus::NotDetermined) {
        m_askedAndAllowed.store(true);
        status = PhotoAuthorizationStatus::Authorized;
    }
    // The handler gets the status found now, even if the setting changes before the run loop
    // reaches it.
    if (handler)
        RunLoop::main().post([handler = std::move(handler), status] { handler(status); });
}

std::vector<PhotoAsset> PhotoLibrary::fetchAssets() const
{
    std::vector<PhotoAsset> assets;
    std::error_code error;
    // With the error code, an album that cannot be opened yields an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(albumDirectory(), error)) {
        if (std::optional<PhotoAsset> asset = assetWithLocalIdentifier(entry.path().filename().string()))
            assets.push_back(std::move(*asset));
    }
    // The directory gives names in no set order; sorting by bytes makes the result stable, with
    // "B.png" before "a.png".
    std::sort(assets.begin(), assets.end(),
        [](const PhotoAsset& a, const PhotoAsset& b) { return a.localIdentifier < b.localIdentifier; });
    return assets;
}

std::optional<PhotoAsset> PhotoLibrary::assetWithLocalIdentifier(const std::string& identifier) const
{
    if (!isPlainFileName(identifier))
        return std::nullopt;
    const PhotoAssetMediaType type = mediaTypeForFileName(identifier);
    const std::string path = albumDirectory() + "/" + identifier;
    std::error_code error;
    // Folders are left out even when named like "x.png", and a missing file gives false through
    // the error code.
    if (type == PhotoAssetMediaType::Unknown || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return PhotoAsset { identifier, type, path };
}

std::string PhotoLibrary::referenceURL(const PhotoAsset& asset)
{
    // "photo1.PNG" ends as "asset.PNG?id=photo1&ext=PNG". The case is kept because
    // assetForReferenceURL rebuilds the file name from id and ext.
    const std::filesystem::path name(asset.localIdentifier);
    std::string extension = name.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    return "assets-library://asset/asset." + percentEncodedQueryComponent(extension)
        + "?id=" + percentEncodedQueryComponent(name.stem().string()) + "&ext=" + percentEncodedQueryComponent(extension);
}

std::optional<PhotoAsset> PhotoLibrary::assetForReferenceURL(const std::string& url) const
{
    constexpr std::string_view prefix = "assets-library://asset/";
    const size_t query = url.find('?');
    if (url.compare(0, prefix.size(), prefix) != 0 || query == std::string::npos)
        return std::nullopt;
    std::string id, extension;
    size_t start = query + 1;
    while (start <= url.size()) {
        const size_t end = std::min(url.find('&', start), url.size());
        const std::string part = url.substr(start, end - start);
        const size_t equals = part.find('=');
        // Compares the whole key, so "idx=1" is not taken for id; when a key is repeated, the last
        // one wins.
        if (equals != std::string::npos && part.compare(0, equals, "id") == 0)
            id = part.substr(equals + 1);
        else if (equals != std::string::npos && part.compare(0, equals, "ext") == 0)
            extension = part.substr(equals + 1);
        start = end + 1;
    }
    if (id.empty() || extension.empty() || id.find('%') != std::string::npos || extension.find('%') != std::string::npos)
        return std::nullopt;
    // The identifier check keeps the name inside the album.
    return assetWithLocalIdentifier(id + "." + extension);
}

std::vector<PhotoAssetResource> PhotoLibrary::assetResources(const PhotoAsset& asset)
{
    std::error_code error;
    if (asset.path.empty() || !std::filesystem::is_regular_file(asset.path, error))
        return {};
    return { PhotoAssetResource { asset.localIdentifier, std::filesystem::path(asset.path).filename().string(), asset.path } };
}

void PhotoLibrary::requestDataForAssetResource(const PhotoAssetResource& resource, const PhotoDataRequestOptions& options,
    DataReceived received, DataCompletion completion)
{
    (void)options; // every asset is on the device
    // Status and piece size are taken on the calling thread; a change made while the work is
    // queued has no effect on this request.
    const bool allowed = mayRead(authorizationStatus());
    const size_t pieceSize = dataPieceSize();
    GlobalQueue::shared().async([path = resource.path, allowed, pieceSize, received = std::move(received),
                                    completion = std::move(completion)] {
        std::string error;
        std::ifstream file;
        if (!allowed)
            error = "access to the photo library is denied";
        else if (file.open(path, std::ios::binary); !file)
            error = "the asset's file cannot be read";
        std::vector<uint8_t> piece;
        while (error.empty()) {
            piece.resize(pieceSize);
            file.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(pieceSize));
            // A read near the end gives fewer bytes than asked, and gcount tells how many. With
            // pieces of 4 bytes, a 10-byte file arrives as 4, 4 and 2; an 8-byte file arrives as 4
            // and 4, and then an empty read ends the loop.
            piece.resize(static_cast<size_t>(file.gcount()));
            // Bytes from the failed read are dropped, but earlier pieces have already been handed
            // over; only completion tells whether the data is whole.
            if (file.bad())
                error = "the asset's file cannot be read";
            else if (piece.empty())
                break;
            else if (received)
                received(piece);
            if (file.eof())
                break;
        }
        if (completion)
            completion(error);
    });
}

} // namespace foundation
