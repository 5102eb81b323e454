#pragma once

#include "tools/standin-server/Service.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// Where the IM service serves uploaded media over HTTP.
inline constexpr std::string_view kImMediaPrefix = "/im/media/";

// The files IM clients upload before they send a media message, and the HTTP
// side that serves them: GET <prefix><uuid> gives a file, GET
// <prefix><uuid>/<type> an image in one of its sizes (1 origin, 2 thumbnail
// at most kThumbSide pixels on its longer side, 4 large at most kLargeSide;
// an image smaller than a size is kept as it is for it). Uploads come in
// pieces and belong to the user who sent them; ids are random, so a file
// can be fetched only by those it was sent to. Any thread.
class ImMediaStore final : public Service {
public:
    static constexpr int kThumbSide = 198;
    static constexpr int kLargeSide = 720;
    // The largest upload taken.
    static constexpr size_t kMaxUploadBytes = 32 * 1024 * 1024;

    // Adds a piece of an upload of the user's ("image" or "file"); a piece
    // without uploadId starts one. The last piece finishes it: an image is
    // decoded and its sizes made. The reply fields: {"uploadID"} and, after
    // the last piece, {"uuid"}; or {"code", "desc"} for a refusal.
    nlohmann::json addPiece(const std::string& userId, const std::string& uploadId, const std::string& kind,
        const std::string& base64, bool last);
    // The image records {"uuid", "type", "size", "width", "height", "url"}
    // of an uploaded image of the user's, for each size, with URLs under
    // baseUrl ("http://host:port"); nullopt when the user uploaded no image
    // with that id.
    [[nodiscard]] std::optional<nlohmann::json> imagesOf(const std::string& userId, const std::string& uuid,
        const std::string& baseUrl) const;
    // The URL of an uploaded file of the user's; nullopt when there is none.
    [[nodiscard]] std::optional<std::string> fileUrlOf(const std::string& userId, const std::string& uuid,
        const std::string& baseUrl) const;

    // The next `times` fetches of the upload's files give only their first
    // `bytes` bytes; false when there is no such upload.
    bool cutFetches(const std::string& uuid, size_t bytes, unsigned times);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

private:
    struct Variant {
        std::string bytes;
        int width = 0;
        int height = 0;
    };
    struct Stored {
        std::string owner;
        std::string kind;
        std::string contentType;
        // By image type; a file has only type 1.
        std::map<int, Variant> variants;
        // Fetches still to be cut short, and where.
        unsigned cutFetches = 0;
        size_t cutTo = 0;
    };
    struct Pending {
        std::string owner;
        std::string kind;
        std::string bytes;
    };
    // Decodes an image and makes its sizes; false when it is no image.
    static bool makeVariants(Stored& stored, const std::string& bytes);

    mutable std::mutex m_mutex;
    std::map<std::string, Pending> m_pending;
    std::map<std::string, Stored> m_stored;
};

} // namespace standin
