#pragma once

#include "os/foundation/UrlSession.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {

// Error code of a request that was redirected more often than allowed.
inline constexpr int kUrlErrorHTTPTooManyRedirects = -1007;
// Redirects followed per request, like the platform's shared session.
inline constexpr int kMaxRedirects = 20;

// What a finished data task hands back: the final response (none when no
// response head arrived), the whole body and the error (none on success,
// whatever the HTTP status).
struct UrlDataResult {
    std::optional<UrlResponse> response;
    std::string data;
    std::optional<UrlError> error;
};

using UrlDataCompletion = std::function<void(const UrlDataResult& result)>;

// Options of one data task.
struct UrlDataTaskOptions {
    // Where the completion runs; the main queue when empty.
    DelegateQueue queue;
    // The transcript entry of the request. When none, the entry is made from
    // the method, the URL and, for a form body, its decoded fields.
    std::optional<nlohmann::json> transcriptEntry;
    // Asked on the completion's queue before each redirect is followed, with
    // the new location resolved against the request; false ends the request
    // with the 3xx as its answer. Every redirect is followed when empty.
    std::function<bool(const std::string& location)> redirectDecision;
};

// Starts a request whose completion gets the whole answer, the way the
// platform's shared session runs a data task with a completion handler.
// Redirects are followed within http and https, at most kMaxRedirects times;
// a redirect to any other scheme ends the request with that scheme's error.
// One "http" transcript entry is written per request. Any thread; the
// completion runs exactly once on the chosen queue (unless that queue is
// gone).
std::shared_ptr<UrlSessionTask> startDataTask(UrlRequest request, UrlDataCompletion completion,
    UrlDataTaskOptions options = {});

// Sends the request and waits for its answer on the calling thread, with the
// same redirect and transcript rules. For worker threads only: never on the
// main thread, whose queue may be the one the caller waits for.
[[nodiscard]] UrlDataResult sendSynchronousRequest(UrlRequest request,
    std::optional<nlohmann::json> transcriptEntry = std::nullopt);

// The fields of an application/x-www-form-urlencoded body, decoded ("+" as a
// space), in order; a repeated name keeps its last value.
[[nodiscard]] nlohmann::json decodeFormBody(const std::string& body);

} // namespace foundation
