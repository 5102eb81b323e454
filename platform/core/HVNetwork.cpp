/*
 * Sends parameters as an HTTP POST and turns the reply into a JSON value or an error. POST builds
 * the request with makeRequest, fills its body through dealWithParam or sealedBody, and starts the
 * data task; when that completes, decodeReply sorts the result and opens an encrypted reply with
 * openedReply. The encoding chosen for the request therefore also decides how its reply is read.
 * The key and IV are fetched from the settings for each sealing and each opening, so nothing is
 * cached here between calls.
 */
#include "platform/core/HVNetwork.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVDevice.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/foundation/UrlDataTask.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kRequestTimeout = 20s;
constexpr long kHttpOk = 200;

struct PlatformKey {
    foundation::Bytes key;
    foundation::Bytes iv;
};

// The key is the setting's text itself (32 characters: AES-256), the IV the
// 16 bytes its 32 hex digits spell. None when either is unusable.
std::optional<PlatformKey> platformKey()
{
    foundation::Settings& settings = foundation::Settings::shared();
    const std::string key = settings.stringForKey("platform.apiKey");
    const std::string ivText = settings.stringForKey("platform.apiIv");
    // AES takes keys of 16, 24 or 32 bytes, and CBC needs an IV of one 16-byte block, hence the 32
    // hex digits. Checking here lets the callers treat a bad setting like a missing one.
    if ((key.size() != 16 && key.size() != 24 && key.size() != 32) || ivText.size() != 32)
        return std::nullopt;
    std::optional<foundation::Bytes> iv = foundation::hexDecode(ivText);
    if (!iv)
        return std::nullopt;
    return PlatformKey { foundation::Bytes(key.begin(), key.end()), std::move(*iv) };
}

// Gives a form value's text before escaping. Texts are returned directly because dump would put
// quotes around them; null becomes empty, so its pair is sent as "key=", and arrays and objects go
// as their JSON text.
std::string formText(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_null())
        return {};
    return value.dump();
}


foundation::UrlRequest makeRequest(const std::string& url, HVBodyEncoding encoding)
{
    foundation::UrlRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = kRequestTimeout;
    if (encoding == HVBodyEncoding::Encrypted)
        request.headers.emplace_back("encode", "1");
    request.headers.emplace_back("OS", HVDevice::systemName() + HVDevice::systemVersion());
    request.headers.emplace_back("model", HVDevice::machine());
    request.headers.emplace_back("Sdk-Version", HVConfigure::currentVersion());
    request.headers.emplace_back("Game-Version", HVConfigure::gameVersion());
    request.headers.emplace_back("Device_OS", "iOS");
    return request;
}

// The checks run in order: transport error, missing response, then the body. The HTTP status
// matters only when the body is not JSON; a reply that parses goes to the success block whatever
// its status, so callers must judge its content themselves.
void decodeReply(const foundation::UrlDataResult& result, HVBodyEncoding encoding, const HVNetwork::Success& success,
    const HVNetwork::Failure& failure)
{
    if (result.error) {
        if (failure)
            failure({ kHVUrlErrorDomain, result.error->code, result.error->message });
        return;
    }
    if (!result.response) {
        if (failure)
            failure({ kHVCocoaErrorDomain, 201, "the response data is nil" });
        return;
    }
    // Top-level texts, numbers and literals are taken as well as objects.
    const nlohmann::json parsed = nlohmann::json::parse(result.data, nullptr, false);
    if (parsed.is_discarded() && result.response->statusCode == kHttpOk) {
        // The server answered, with a body that is no JSON: a reply the
        // caller cannot read, not a failure of the transport.
        if (success)
            success(nullptr);
        return;
    }
    if (parsed.is_discarded()) {
        if (failure)
            failure({ kHVCocoaErrorDomain, kHVPropertyListReadCorruptError,
                "The data couldn’t be read because it isn’t in the correct format." });
        return;
    }
    // An encrypted reply that cannot be opened still arrives here as a success with null, so the
    // success block has to expect null.
    if (success)
        success(encoding == HVBodyEncoding::Encrypted ? HVNetwork::openedReply(parsed) : parsed);
}

} // namespace

// Each pair ends in "&", the last one included: {"a": 1, "b": "x&y"} gives "a=1&b=x%26y&".
// Anything but an object gives an empty body.
std::string HVNetwork::dealWithParam(const HVParameters& parameters)
{
    std::string body;
    if (!parameters.is_object())
        return body;
    for (const auto& [key, value] : parameters.items())
        body += hvFormEscaped(key) + "=" + hvFormEscaped(formText(value)) + "&";
    return body;
}

std::optional<std::string> HVNetwork::sealedBody(const HVParameters& parameters)
{
    const std::optional<PlatformKey> key = platformKey();
    if (!key)
        return std::nullopt;
    // Parameters that are not an object are sealed as "{}", so the receiver still gets a JSON
    // object.
    const std::string json = parameters.is_object() ? parameters.dump() : "{}";
    const auto sealed = foundation::aesCbc(foundation::CipherDirection::Encrypt, key->key, key->iv, json.data(), json.size());
    if (!sealed)
        return std::nullopt;
    return foundation::base64Encode(sealed->data(), sealed->size());
}

nlohmann::json HVNetwork::openedReply(const nlohmann::json& reply)
{
    const std::optional<PlatformKey> key = platformKey();
    // A sealed reply is a JSON string holding Base64. A reply that is already a plain object is
    // not passed through; it gives null.
    if (!key || !reply.is_string())
        return nullptr;
    const auto bytes = foundation::base64Decode(reply.get<std::string>(), foundation::Base64Decoding::SkipUnknownCharacters);
    if (!bytes || bytes->empty())
        return nullptr;
    const auto plain = foundation::aesCbc(foundation::CipherDirection::Decrypt, key->key, key->iv, bytes->data(), bytes->size());
    if (!plain)
        return nullptr;
    // The false argument turns parse exceptions off: text that is not JSON, as a wrong key may
    // yield, comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(plain->begin(), plain->end(), nullptr, false);
    // The opened text must be an object or an array, no bare value.
    if (value.is_discarded() || !value.is_structured())
        return nullptr;
    return value;
}

HVRequestTask HVNetwork::POST(const std::string& url, const HVParameters& parameters, HVBodyEncoding encoding,
    Success success, Failure failure)
{
    // The normalized copy serves both the body and the transcript entry, so the two describe the
    // same parameters.
    const HVParameters given = parameters.is_object() ? parameters : HVParameters::object();
    foundation::UrlRequest request = makeRequest(url, encoding);
    if (encoding == HVBodyEncoding::Encrypted) {
        std::optional<std::string> body = sealedBody(given);
        if (!body) {
            // Without the platform key nothing can be sent; the caller hears
            // of it like any other failure, on the main queue.
            foundation::RunLoop::main().post([failure] {
                if (failure)
                    failure({ kHVUrlErrorDomain, -1, "the platform key is not configured" });
            });
            return nullptr;
        }
        request.body = std::move(*body);
    } else {
        request.body = dealWithParam(given);
    }
    foundation::UrlDataTaskOptions options;
    // One transcript entry per request, with the parameters as sent (the
    // transcript masks the secret ones), instead of the sealed body.
    options.transcriptEntry = nlohmann::json { { "method", "POST" }, { "url", url },
        { "encode", encoding == HVBodyEncoding::Encrypted }, { "parameters", given } };
    // The completion owns both blocks, so they outlive this call, and it keeps the encoding so
    // that the reply is read the way the request was sent.
    return foundation::startDataTask(
        std::move(request),
        [encoding, success = std::move(success), failure = std::move(failure)](const foundation::UrlDataResult& result) {
            decodeReply(result, encoding, success, failure);
        },
        std::move(options));
}

// Works in one pass over the input, so the "%" signs it adds are not escaped again: "50%&a=1+2"
// gives "50%25%26a%3D1%2B2". "%" itself must be covered, or a value containing the text "%26"
// would be decoded as "&"; "+" would be decoded as a space. Spaces and non-ASCII bytes pass
// through unchanged.
std::string hvFormEscaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '%':
            escaped += "%25";
            break;
        case '&':
            escaped += "%26";
            break;
        case '=':
            escaped += "%3D";
            break;
        case '+':
            escaped += "%2B";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}
