/*
 * Serves files below a root folder for GET and HEAD, with redirects for folders, conditional
 * requests and byte ranges. A request path is resolved within the root, then the file is opened
 * once, and its size, validators and content all come from that one descriptor. The descriptor has
 * one owner at a time and passes from the opening step to the answering step and on to the
 * response body. Answers that send no file content close it on return.
 */
#include "tools/standin-server/ResourceHost.h"

#include "tools/standin-server/ByteRange.h"
#include "tools/standin-server/ContentTypes.h"
#include "tools/standin-server/HttpDate.h"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

// Closes a descriptor unless it was handed on.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same number twice, and by the second time it could belong to
    // another open file.
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    // Leaves -1 behind, so the destructor closes nothing and the caller becomes the owner.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

StringResponse makeRedirect(const Request& request, std::string location)
{
    StringResponse response = makeStatusResponse(request, http::status::moved_permanently);
    response.set(http::field::location, std::move(location));
    return response;
}

std::string contentRange(const ByteRange& range, std::uint64_t size)
{
    if (range.kind == ByteRange::Kind::Unsatisfiable)
        return "bytes */" + std::to_string(size);
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(size);
}

} // namespace

ResourceHost::ResourceHost(ResourceRoot root, std::string cacheControl)
    : m_root(std::move(root))
    , m_cacheControl(std::move(cacheControl))
{
}

Response ResourceHost::handle(const Request& request, std::string_view subPath)
{
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        StringResponse response = makeStatusResponse(request, http::status::method_not_allowed);
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    ResourceRoot::Resolution resolution = m_root.resolve(subPath);
    if (resolution.status != http::status::ok)
        return makeStatusResponse(request, resolution.status);

    std::error_code ec;
    // The error code form does not throw; a failed lookup counts as no folder and ends in the 404
    // below.
    if (std::filesystem::is_directory(resolution.path, ec)) {
        // Without the final slash a browser would resolve the index's relative links against the
        // parent folder. An empty path is the mount itself and is not redirected.
        if (!subPath.empty() && !subPath.ends_with('/'))
            return makeRedirect(request, std::string(targetPath(request)) + "/");
        // The index goes through the same confinement, as it may be a link.
        resolution = m_root.resolve(std::string(subPath) + "index.html");
        if (resolution.status != http::status::ok)
            return makeStatusResponse(request, resolution.status);
    }
    // Tested before opening, since opening a named pipe for reading could block until a writer
    // comes.
    if (!std::filesystem::is_regular_file(resolution.path, ec))
        return makeStatusResponse(request, http::status::not_found);
    return serveFile(request, resolution.path);
}

Response ResourceHost::serveFile(const Request& request, const std::filesystem::path& file) const
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return makeStatusResponse(request, errno == EACCES ? http::status::forbidden : http::status::not_found);
    struct stat info {};
    // Asks the open descriptor and not the path, so the size and time belong to the file being
    // sent even if the path has since been given to another file.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return makeStatusResponse(request, http::status::not_found);

    const auto size = static_cast<std::uint64_t>(info.st_size);
    const Validators validators = makeValidators(size, info.st_mtim);
    // Decided before any range is looked at, so a client whose copy is current gets 304 even when
    // it asked for a part.
    if (isNotModified(request, validators)) {
        // No body and no length: a 304 only refreshes what the client holds.
        StringResponse response{http::status::not_modified, request.version()};
        response.keep_alive(request.keep_alive());
        setFileHeaders(response, validators);
        return response;
    }
    return answerOpenFile(request, fd.release(), size, validators, contentTypeFor(file.filename().native()));
}

// Takes over fd on entry, so each return closes it unless it was passed to the body. Answers 416
// for a range that cannot be met, 206 for a part and otherwise 200 with the whole file.
Response ResourceHost::answerOpenFile(const Request& request, int fd, std::uint64_t size,
    const Validators& validators, std::string_view contentType) const
{
    UniqueFd owned(fd);
    ByteRange range;
    // A range is read only while the If-Range condition holds, because a part of a changed file
    // would not fit what the client already has.
    if (request.find(http::field::range) != request.end() && ifRangeHolds(request, validators))
        range = parseByteRange(headerOf(request, http::field::range), size);

    if (range.kind == ByteRange::Kind::Unsatisfiable) {
        StringResponse response = makeStatusResponse(request, http::status::range_not_satisfiable);
        response.set(http::field::content_range, contentRange(range, size));
        return response;
    }
    const bool partial = range.kind == ByteRange::Kind::Partial;
    const std::uint64_t first = partial ? range.first : 0;
    const std::uint64_t length = partial ? range.length() : size;
    const http::status status = partial ? http::status::partial_content : http::status::ok;

    // Generic because the HEAD answer and the file answer have different body types but must carry
    // the same headers.
    auto finish = [&](auto& response) {
        response.keep_alive(request.keep_alive());
        setFileHeaders(response, validators);
        response.set(http::field::content_type, std::string(contentType));
        if (partial)
            response.set(http::field::content_range, contentRange(range, size));
        // Set by hand, so that a HEAD answer states the length GET would send although its own
        // body is empty.
        response.content_length(length);
    };
    if (request.method() == http::verb::head) {
        StringResponse response{status, request.version()};
        finish(response);
        return response;
    }
    FileResponse response{status, request.version()};
    FileSlice slice;
    // From here the slice owns the descriptor and the local guard no longer closes it.
    slice.adopt(owned.release(), first, length);
    boost::beast::error_code ec;
    response.body().reset(std::move(slice), ec);
    if (ec)
        return makeStatusResponse(request, http::status::internal_server_error);
    finish(response);
    return response;
}

// Shared by the 304, 200 and 206 answers, so a revalidated copy gets the same validators and cache
// rules as a fresh one.
void ResourceHost::setFileHeaders(http::response_header<>& header, const Validators& validators) const
{
    header.set(http::field::etag, validators.etag);
    header.set(http::field::last_modified, formatHttpDate(validators.lastModified));
    header.set(http::field::cache_control, m_cacheControl);
    header.set(http::field::accept_ranges, "bytes");
}

} // namespace standin
