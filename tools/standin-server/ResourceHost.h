#pragma once

#include "tools/standin-server/ResourceRoot.h"
#include "tools/standin-server/Service.h"
#include "tools/standin-server/Validators.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace standin {

// The publisher's resource host: serves the files of a game folder the way a
// static web server does, so that the engine's downloads, cache revalidation
// and resumed downloads meet the answers they expect.
//
// GET and HEAD only. A folder path serves the folder's index.html (a folder
// named without its trailing '/' is first redirected to the form with it, so
// that relative links inside the page resolve). Every file answer carries a
// strong ETag, Last-Modified and the configured Cache-Control; matching
// If-None-Match / If-Modified-Since give 304, a single byte range gives 206.
class ResourceHost final : public Service {
public:
    // cacheControl is sent verbatim with every file answer.
    ResourceHost(ResourceRoot root, std::string cacheControl);

    [[nodiscard]] Response handle(const Request& request, std::string_view subPath) override;

private:
    [[nodiscard]] Response serveFile(const Request& request, const std::filesystem::path& file) const;
    // Takes ownership of fd, an open regular file of the given size.
    [[nodiscard]] Response answerOpenFile(const Request& request, int fd, std::uint64_t size,
        const Validators& validators, std::string_view contentType) const;
    void setFileHeaders(http::response_header<>& header, const Validators& validators) const;

    ResourceRoot m_root;
    std::string m_cacheControl;
};

} // namespace standin
