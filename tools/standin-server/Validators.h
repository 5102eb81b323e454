#pragma once

#include "tools/standin-server/Response.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace standin {

// What a client stores to revalidate a file later: a strong entity tag and
// the modification time (whole seconds, as HTTP dates carry no fraction).
struct Validators {
    std::string etag;            // with its quotes, e.g. "\"1a2b-5f3e-0\""
    std::time_t lastModified = 0;
};

// Validators for a file of the given size and modification time. The tag
// changes whenever either does, including sub-second rewrites.
[[nodiscard]] Validators makeValidators(std::uint64_t size, const std::timespec& modified);

// Whether an If-None-Match value names etag: "*", or a list of tags of which
// one has the same opaque value (a W/ prefix is ignored, as the comparison for
// this header is the weak one). A malformed list matches nothing from the
// first malformed entry on.
[[nodiscard]] bool noneMatchContains(std::string_view ifNoneMatch, std::string_view etag);

// Whether a GET or HEAD may be answered 304: If-None-Match decides when
// present; otherwise a readable If-Modified-Since not older than the file's
// modification time does.
[[nodiscard]] bool isNotModified(const Request& request, const Validators& validators);

// Whether a Range request may be honoured: true without If-Range; with it,
// only when it equals the current strong tag or the exact Last-Modified date,
// so that a client resuming a download never splices two versions of a file.
[[nodiscard]] bool ifRangeHolds(const Request& request, const Validators& validators);

} // namespace standin
