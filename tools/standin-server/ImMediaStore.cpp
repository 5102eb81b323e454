/*
 * Collects uploads piece by piece, turns finished ones into stored files or images in three sizes,
 * and serves them over HTTP. addPiece gathers decoded bytes under an upload id in m_pending; the
 * last piece moves them to m_stored under a new uuid, with makeVariants decoding and scaling
 * images on the way. imagesOf and fileUrlOf then build URLs for the owner, and handle answers
 * fetches of those URLs. One mutex guards both maps, and makeVariants touches neither, working on
 * the record it is given.
 */
#include "tools/standin-server/ImMediaStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace standin {

namespace {

constexpr int kMediaBadArguments = 6017;
constexpr int kMediaTooLarge = 6018;
// The image sizes by the IM SDK's type numbers.
constexpr int kOriginImage = 1;
constexpr int kThumbImage = 2;
constexpr int kLargeImage = 4;

std::string randomMediaId()
{
    // Sixteen random bytes become 32 hex digits; "%02x" keeps leading zeros, so byte 10 gives "0a"
    // and the length stays fixed.
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    std::string hex;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

std::optional<std::string> decodeMediaBase64(const std::string& text)
{
    // Base64 turns each 3 bytes into 4 characters, so another length cannot be whole. Each piece
    // must therefore be encoded, and padded, on its own. Empty text passes and gives an empty
    // piece.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // For "TQ==" the decoder reports 3 bytes and both checks below take one off, leaving "M";
    // "TWE=" loses one and leaves "Ma".
    size_t size = static_cast<size_t>(length);
    // The decoder counts padding as bytes.
    if (!text.empty() && text.back() == '=')
        --size;
    if (text.size() > 1 && text[text.size() - 2] == '=')
        --size;
    out.resize(size);
    return out;
}

void appendPngBytes(void* context, void* data, int size)
{
    // The PNG writer may hand over its output in several chunks, so each is appended to the string
    // that context points to.
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

nlohmann::json mediaRefusal(int code, std::string desc)
{
    return { { "code", code }, { "desc", std::move(desc) } };
}

} // namespace

bool ImMediaStore::makeVariants(Stored& stored, const std::string& bytes)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the image holds, which the resize and the
    // PNG writer below rely on. The deleter frees the pixels on every return.
    std::unique_ptr<unsigned char, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
            &width, &height, &channels, 4),
        stbi_image_free);
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // The original bytes are kept unchanged, not encoded again.
    stored.variants[kOriginImage] = { bytes, width, height };
    for (const auto& [type, side] : { std::pair { kThumbImage, kThumbSide }, std::pair { kLargeImage, kLargeSide } }) {
        const int longer = std::max(width, height);
        if (longer <= side) {
            stored.variants[type] = { bytes, width, height };
            continue;
        }
        // Keeps the proportions in whole numbers: 1000 x 500 becomes 198 x 99 as a thumbnail and
        // 720 x 360 as large. The shorter side of a very narrow image would round down to 0, so it
        // is held at 1.
        const int newWidth = std::max(1, width * side / longer);
        const int newHeight = std::max(1, height * side / longer);
        std::string scaled(static_cast<size_t>(newWidth) * newHeight * 4, '\0');
        if (!stbir_resize_uint8(pixels.get(), width, height, 0, reinterpret_cast<unsigned char*>(scaled.data()),
                newWidth, newHeight, 0, 4))
            return false;
        Variant variant { {}, newWidth, newHeight };
        if (!stbi_write_png_to_func(appendPngBytes, &variant.bytes, newWidth, newHeight, 4, scaled.data(), newWidth * 4))
            return false;
        stored.variants[type] = std::move(variant);
    }
    return true;
}

nlohmann::json ImMediaStore::addPiece(const std::string& userId, const std::string& uploadId, const std::string& kind,
    const std::string& base64, bool last)
{
    // The kind is checked on each piece, but the one given with the first piece decides how the
    // upload is finished.
    if (userId.empty() || (kind != "image" && kind != "file"))
        return mediaRefusal(kMediaBadArguments, "an upload needs a signed-in user and a kind");
    // Decoded before the lock is taken, so a malformed piece leaves the pending upload as it was.
    const std::optional<std::string> piece = decodeMediaBase64(base64);
    if (!piece)
        return mediaRefusal(kMediaBadArguments, "the piece is not Base64");
    std::lock_guard lock(m_mutex);
    std::string id = uploadId;
    if (id.empty()) {
        id = randomMediaId();
        m_pending[id] = { userId, kind, {} };
    }
    const auto pending = m_pending.find(id);
    // An upload of another user gets the same answer as an unknown id.
    if (pending == m_pending.end() || pending->second.owner != userId)
        return mediaRefusal(kMediaBadArguments, "no such upload");
    // Checked before appending, so the buffer never grows past the limit; exactly kMaxUploadBytes
    // still passes. Going over discards the pieces gathered so far, and the client has to start
    // again.
    if (pending->second.bytes.size() + piece->size() > kMaxUploadBytes) {
        m_pending.erase(pending);
        return mediaRefusal(kMediaTooLarge, "the file is too large");
    }
    pending->second.bytes += *piece;
    nlohmann::json reply = { { "code", 0 }, { "desc", "" }, { "uploadID", id } };
    if (!last)
        return reply;
    // Moved out before the erase destroys the entry. From here the upload id is spent, even when
    // the bytes turn out to be no image.
    Pending done = std::move(pending->second);
    m_pending.erase(pending);
    Stored stored { done.owner, done.kind, "application/octet-stream", {} };
    if (done.kind == "image") {
        if (!makeVariants(stored, done.bytes))
            return mediaRefusal(kMediaBadArguments, "the upload is no image");
        stored.contentType = "image/png";
    } else {
        // A plain file has no dimensions, so width and height stay 0.
        stored.variants[kOriginImage] = { std::move(done.bytes), 0, 0 };
    }
    const std::string uuid = randomMediaId();
    m_stored[uuid] = std::move(stored);
    reply["uuid"] = uuid;
    return reply;
}

std::optional<nlohmann::json> ImMediaStore::imagesOf(const std::string& userId, const std::string& uuid,
    const std::string& baseUrl) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stored.find(uuid);
    if (found == m_stored.end() || found->second.owner != userId || found->second.kind != "image")
        return std::nullopt;
    nlohmann::json images = nlohmann::json::array();
    for (const int type : { kOriginImage, kThumbImage, kLargeImage }) {
        // at() finds each size, because an image is stored only after makeVariants has filled in
        // all three.
        const Variant& variant = found->second.variants.at(type);
        images.push_back({ { "uuid", uuid + "_" + std::to_string(type) }, { "type", type },
            { "size", variant.bytes.size() }, { "width", variant.width }, { "height", variant.height },
            { "url", baseUrl + std::string(kImMediaPrefix) + uuid + "/" + std::to_string(type) } });
    }
    return images;
}

std::optional<std::string> ImMediaStore::fileUrlOf(const std::string& userId, const std::string& uuid,
    const std::string& baseUrl) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stored.find(uuid);
    // The kind is not checked: for an image the URL, having no type part, leads to the original.
    if (found == m_stored.end() || found->second.owner != userId)
        return std::nullopt;
    return baseUrl + std::string(kImMediaPrefix) + uuid;
}

bool ImMediaStore::cutFetches(const std::string& uuid, size_t bytes, unsigned times)
{
    std::lock_guard lock(m_mutex);
    const auto found = m_stored.find(uuid);
    if (found == m_stored.end())
        return false;
    // Replaces an earlier setting rather than adding to it; times 0 ends the cutting.
    found->second.cutFetches = times;
    found->second.cutTo = bytes;
    return true;
}

Response ImMediaStore::handle(const Request& request, std::string_view subPath)
{
    if (request.method() != http::verb::get)
        return makeStatusResponse(request, http::status::not_found);
    const size_t slash = subPath.find('/');
    // "abc/2" splits into uuid "abc" and type 2; without a slash the whole path is the uuid and
    // the original is served.
    const std::string uuid(subPath.substr(0, slash));
    int type = kOriginImage;
    if (slash != std::string_view::npos) {
        const std::string_view rest = subPath.substr(slash + 1);
        // An unknown type becomes 0, which no upload has a variant for, so the lookup below
        // answers not found.
        type = rest == "2" ? kThumbImage : rest == "4" ? kLargeImage : rest == "1" ? kOriginImage : 0;
    }
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_stored.find(uuid);
        if (found == m_stored.end() || !found->second.variants.contains(type))
            return makeStatusResponse(request, http::status::not_found);
        Stored& stored = found->second;
        // A copy, so that cutting it short leaves the stored bytes whole for later fetches.
        std::string bytes = stored.variants.at(type).bytes;
        if (stored.cutFetches > 0) {
            // The countdown is shared by all sizes of the upload. A body already shorter than
            // cutTo is sent whole but still uses up one cut.
            --stored.cutFetches;
            bytes.resize(std::min(bytes.size(), stored.cutTo));
        }
        // The original of an image keeps the format it was sent in.
        std::string contentType = stored.contentType;
        if (type == kOriginImage && stored.kind == "image")
            contentType = bytes.rfind("\x89PNG", 0) == 0 ? "image/png" : bytes.rfind("\xff\xd8", 0) == 0 ? "image/jpeg" : "application/octet-stream";
        response.set(http::field::content_type, contentType);
        response.body() = bytes;
    }
    response.prepare_payload();
    return response;
}

} // namespace standin
