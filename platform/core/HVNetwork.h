#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <memory>
#include <string>

namespace foundation {
class UrlSessionTask;
}

// A request's parameters: a JSON object whose keys go out in the order they
// were added (nil: null, taken as an empty object).
using HVParameters = nlohmann::ordered_json;
// The running request; the caller may keep it and cancel it.
using HVRequestTask = std::shared_ptr<foundation::UrlSessionTask>;

// A form field's text with "%", "&", "=" and "+" escaped, so that it cannot
// end its field or add another; everything else stays as it is.
std::string hvFormEscaped(const std::string& text);

// How a request's body travels.
enum class HVBodyEncoding {
    Form,      // "key=value&" pairs
    Encrypted, // the JSON sealed with the platform key, in Base64, with "encode: 1"
};

// A failed request: the URL error of the transport (-999 when cancelled), or
// a reply the client could not read.
struct HVError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

inline constexpr const char* kHVCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kHVUrlErrorDomain = "NSURLErrorDomain";
// A reply body that is no JSON.
inline constexpr int kHVPropertyListReadCorruptError = 3840;

// The HTTP layer under the platform API client: one call becomes one POST
// with the SDK's fixed headers, and its reply a parsed JSON value or an
// error. It knows nothing of paths, envelopes or toasts. Class methods; any
// thread. Exactly one of the two blocks (when given) runs for every request,
// once, on the main queue.
class HVNetwork {
public:
    // The decoded reply: any JSON value; null for none (a 200 reply whose
    // body is no JSON, an encrypted reply that did not open or is no JSON).
    using Success = std::function<void(const nlohmann::json& responseObject)>;
    using Failure = std::function<void(const HVError& error)>;

    // The task is null when nothing could be sent (the platform key is not
    // configured); the failure block still hears of it.
    static HVRequestTask POST(const std::string& url, const HVParameters& parameters, HVBodyEncoding encoding,
        Success success, Failure failure);

    // The plain form body: "key=value&" per pair in order. Keys and values
    // escape "%", "&", "=" and "+" and nothing else, so a value never adds
    // pairs and a form-decoding server reads the values as given.
    static std::string dealWithParam(const HVParameters& parameters);

    // The sealed body (Base64 of AES-CBC under the platform key) and the
    // reply's opening; none when the key is not configured or the text does
    // not open.
    static std::optional<std::string> sealedBody(const HVParameters& parameters);
    static nlohmann::json openedReply(const nlohmann::json& reply);
};
