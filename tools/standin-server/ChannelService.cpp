/*
 * Plays a channel backend whose path and field names come from a string table and whose answers
 * come from a scenario. Posted forms are decoded, logged and routed by the end of their path,
 * trying init, login, payment and then the simple requests until one replies. GET serves stored
 * pages, and a control prefix lets a test read the log, patch the scenario or mark orders as paid.
 * m_mutex guards the scenario, log and orders, whereas strings and pages are read without it, so
 * pages have to be added before the service is mounted.
 */
#include "tools/standin-server/ChannelService.h"

#include "tools/standin-server/SharedMount.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/ChannelInitReply.h"
#include "tools/standin-server/ResourceRoot.h"
#include "tools/standin-server/Router.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace standin {

namespace {

// A form component: "+" is a space, then %XX escapes. The stand-in decodes
// on its own rather than with the client's code, so that a client fault shows
// here. A component that does not decode (bad escape, NUL) stays as sent.
std::string percentDecode(std::string text)
{
    // The plus signs go first, because a plus that comes out of an escape must stay one: "a+b%2B"
    // becomes "a b+".
    std::replace(text.begin(), text.end(), '+', ' ');
    return percentDecodePath(text).value_or(text);
}

// Each value is stored as a string, which signOf relies on. Empty pairs are skipped, a name
// without "=" gets an empty value, only the first "=" splits, and a repeated name keeps its last
// value: "a=1&&b&a=x=y" gives a as "x=y" and b as "".
nlohmann::json decodeForm(const std::string& body)
{
    nlohmann::json fields = nlohmann::json::object();
    std::istringstream pairs(body);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        fields[percentDecode(pair.substr(0, equals))]
            = equals == std::string::npos ? std::string() : percentDecode(pair.substr(equals + 1));
    }
    return fields;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Byte order, except that digit runs compare by value.
bool numericLess(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text, so no length of digits can overflow. "a9" thus sorts before "a10".
            // A run of only zeros becomes empty, the min turning "not found" into the full length.
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ie;
            j = je;
            continue;
        }
        // The casts make bytes above 0x7F sort after ASCII, also where char is signed.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // When one name runs out, the one with less left sorts first. If both end together the result
    // is false, as std::sort requires for equivalent names; "a1" and "a01" tie this way.
    return a.size() - i < b.size() - j;
}

// Turns a scenario answer into a response. Without a "status" it is 200, and a text "body" wins
// over "json". An answer that is not an object gives an empty 200.
StringResponse answerFrom(const Request& request, const nlohmann::json& answer)
{
    const unsigned status = answer.is_object() ? answer.value("status", 200u) : 200u;
    StringResponse response { static_cast<http::status>(status), request.version() };
    response.keep_alive(request.keep_alive());
    if (answer.is_object() && answer.contains("headers") && answer["headers"].is_object()) {
        // Headers are set before the body, so the content type set below replaces one given here;
        // it survives only when the answer has neither a text body nor "json".
        for (const auto& [name, value] : answer["headers"].items())
            response.set(name, value.is_string() ? value.get<std::string>() : value.dump());
    }
    if (answer.is_object() && answer.contains("body") && answer["body"].is_string()) {
        response.body() = answer["body"].get<std::string>();
        response.set(http::field::content_type, "text/plain");
    } else if (answer.is_object() && answer.contains("json")) {
        response.body() = answer["json"].dump();
        response.set(http::field::content_type, "application/json");
    }
    // Sets the length from the body, so it has to come after the body is final.
    response.prepare_payload();
    return response;
}

std::optional<nlohmann::json> readJson(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which the check below
    // treats like a file that cannot be opened.
    nlohmann::json value = nlohmann::json::parse(file, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    return value;
}

// The signed fields of each request, as table keys.
const std::vector<std::pair<const char*, std::vector<const char*>>>& builtInSigned()
{
    static const std::vector<std::pair<const char*, std::vector<const char*>>> table = {
        { "TarvoSDKApiGetNotice", { "TarvoSDKpackage_id", "TarvoSDKVersion" } },
        { "TarvoSDKApiGetCpChannel", { "TarvoSDKpackage_id", "TarvoSDKVersion", "TarvoSDKplatform" } },
        { "TarvoSDKApiIosPraiseQuery",
            { "TarvoSDKUid", "TarvoSDKpackage_id", "TarvoSDKLoginNum", "TarvoSDKFirstActiveTime", "TarvoSDKtype" } },
        { "TarvoSDKApiForceUpdate",
            { "TarvoSDKdevicename", "TarvoSDKpackage_id", "TarvoSDKidfa", "TarvoSDKidfv", "TarvoSDKuuid",
                "TarvoSDKimei", "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion" } },
    };
    return table;
}

// The answered requests, as table keys of their paths.
constexpr const char* kAnsweredPaths[] = { "TarvoSDKApiActivity", "TarvoSDKApiGetNotice", "TarvoSDKApiForceUpdate",
    "TarvoSDKApiIosPraiseQuery", "TarvoSDKApiGetCpChannel", "TarvoSDKApiActive", "TarvoSDKApiH5exetime" };

} // namespace

StringResponse channelAnswer(const Request& request, const nlohmann::json& answer)
{
    return answerFrom(request, answer);
}

std::string md5Hex(const std::string& text)
{
    // The digest is written as two lower-case hex digits per byte, the form that signs are
    // compared in. The buffer below holds those two digits and the terminating NUL.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

std::string jsonText(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

const std::vector<const char*> kChannelDeviceFields = { "TarvoSDKdevicename", "TarvoSDKpackage_id", "TarvoSDKidfa",
    "TarvoSDKidfv", "TarvoSDKuuid", "TarvoSDKimei", "TarvoSDKmac", "TarvoSDKplatform", "TarvoSDKVersion" };

// A scenario that is not an object becomes an empty one, since value() throws on other types. A
// null account book is replaced by an empty one, because the login code dereferences the pointer
// without a check.
ChannelService::ChannelService(nlohmann::json strings, nlohmann::json scenario, std::shared_ptr<AccountBook> accounts)
    : m_strings(std::move(strings))
    , m_accounts(accounts ? std::move(accounts) : std::make_shared<AccountBook>())
    , m_scenario(scenario.is_object() ? std::move(scenario) : nlohmann::json::object())
{
    // The sub-path has to match the one payPageAddress builds. A scenario page of the same name is
    // added later and replaces this one.
    addPage("pay/page", "text/html; charset=utf-8", payPageHtml());
}

// A key missing from the table gives an empty string instead of an error.
std::string ChannelService::str(const char* key) const
{
    auto found = m_strings.find(key);
    return found != m_strings.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> ChannelService::mountPrefixes() const
{
    // The path of S1 ("http://host:port/cs" gives "/cs").
    std::string s1 = str("TarvoSDKServerUrl1");
    const size_t scheme = s1.find("://");
    const size_t pathStart = scheme == std::string::npos ? std::string::npos : s1.find('/', scheme + 3);
    const std::string path = pathStart == std::string::npos ? std::string() : s1.substr(pathStart);
    nlohmann::json appIds;
    {
        std::lock_guard lock(m_mutex);
        appIds = m_scenario.value("appIds", nlohmann::json::array({ "0" }));
    }
    std::vector<std::string> prefixes;
    for (const auto& id : appIds) {
        const std::string text = id.is_string() ? id.get<std::string>() : id.dump();
        std::string prefix = path + (text == "0" ? "" : text) + "/";
        // The ids 0 and "0" give the same prefix, and mounting it twice would make the mount fail.
        if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
            prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

void ChannelService::addPage(const std::string& subPath, const std::string& contentType, std::string body)
{
    m_pages[subPath] = { contentType, std::move(body) };
}

nlohmann::json ChannelService::receivedRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Follows JSON merge patch: objects merge member by member, null removes a member and an array is
// replaced whole. Other types are ignored here, because merging one would replace the entire
// scenario.
void ChannelService::mergeScenario(const nlohmann::json& patch)
{
    if (!patch.is_object())
        return;
    std::lock_guard lock(m_mutex);
    m_scenario.merge_patch(patch);
}

// Hashes the listed fields that are present as sorted "name=value" pairs, followed directly by the
// secret. With b10 as x, b9 as y and the secret s, the text is "b9=y&b10=xs". The values must be
// strings, as get throws on other types.
std::string ChannelService::signOf(const nlohmann::json& fields, const std::vector<std::string>& names,
    const std::string& secret)
{
    std::vector<std::string> present;
    for (const std::string& name : names) {
        if (fields.contains(name))
            present.push_back(name);
    }
    std::sort(present.begin(), present.end(), numericLess);
    std::string text;
    for (const std::string& name : present) {
        if (!text.empty())
            text += '&';
        text += name + "=" + fields[name].get<std::string>();
    }
    return md5Hex(text + secret);
}

Response ChannelService::handle(const Request& request, std::string_view subPath)
{
    const std::string path(targetPath(request));
    // The control prefix is tested on the full path, because subPath has already lost the prefix
    // it was mounted under.
    if (path.starts_with(kChannelControlPrefix))
        return handleControl(request, subPath);
    if (request.method() == http::verb::get) {
        // The lookup uses the sub-path, so a page is reachable under each mounted prefix.
        const auto page = m_pages.find(std::string(subPath));
        if (page == m_pages.end())
            return makeStatusResponse(request, http::status::not_found);
        StringResponse response { http::status::ok, request.version() };
        response.keep_alive(request.keep_alive());
        response.set(http::field::content_type, page->second.contentType);
        response.body() = page->second.body;
        response.prepare_payload();
        return response;
    }
    if (request.method() != http::verb::post)
        return makeStatusResponse(request, http::status::method_not_allowed);
    return handleChannel(request, path);
}

Response ChannelService::handleControl(const Request& request, std::string_view subPath)
{
    StringResponse response { http::status::ok, request.version() };
    response.keep_alive(request.keep_alive());
    response.set(http::field::content_type, "application/json");
    if (subPath == "requests" && request.method() == http::verb::get) {
        response.body() = receivedRequests().dump();
    } else if (subPath == "scenario" && request.method() == http::verb::post) {
        nlohmann::json patch = nlohmann::json::parse(request.body(), nullptr, false);
        if (patch.is_discarded() || !patch.is_object())
            return makeStatusResponse(request, http::status::bad_request);
        mergeScenario(patch);
        response.body() = "{}";
    } else if (subPath == "paid" && request.method() == http::verb::post) {
        const nlohmann::json order = nlohmann::json::parse(request.body(), nullptr, false);
        // The checks run from left to right, so the id is read only once it is known to be a
        // string. A malformed body gets the same 404 as an unknown order.
        if (!order.is_object() || !order.contains("oderid") || !order["oderid"].is_string()
            || !markOrderPaid(order["oderid"].get<std::string>()))
            return makeStatusResponse(request, http::status::not_found);
        response.body() = "{}";
    } else if (subPath == "reset" && request.method() == http::verb::post) {
        // Only the request log is emptied; the scenario and the orders stay.
        std::lock_guard lock(m_mutex);
        m_requests = nlohmann::json::array();
        response.body() = "{}";
    } else {
        return makeStatusResponse(request, http::status::not_found);
    }
    response.prepare_payload();
    return response;
}

Response ChannelService::handleChannel(const Request& request, const std::string& path)
{
    const nlohmann::json fields = decodeForm(request.body());
    {
        // Logging comes before routing, so refused and unmatched requests show up in the log too.
        // The lock ends here because the handlers below take it themselves.
        std::lock_guard lock(m_mutex);
        m_requests.push_back({ { "path", path }, { "fields", fields } });
    }
    const std::string initPath = str("TarvoSDKApiDataSdkinit");
    // The base keeps its final slash: if the init path is "sdk/init", a request for "/cs/sdk/init"
    // has the base "/cs/".
    if (!initPath.empty() && path.ends_with("/" + initPath))
        return handleInit(request, path.substr(0, path.size() - initPath.size()), fields);
    if (auto answer = answerLogin(path, fields))
        return answerFrom(request, *answer);
    if (auto answer = handlePayRequest(request, path, fields))
        return std::move(*answer);

    for (const char* key : kAnsweredPaths) {
        const std::string name = str(key);
        // Without the check for an empty name, a key missing from the table would match any path
        // that ends in a slash.
        if (name.empty() || !path.ends_with("/" + name))
            continue;
        // signIsValid takes m_mutex itself, so it has to run before the lock below.
        if (!signIsValid(key, fields))
            return answerFrom(request, { { "json", { { str("TarvoSDKsuccess"), 0 }, { str("TarvoSDKcode"), 4001 },
                                                       { str("TarvoSDKmessage"), "sign error" } } } });
        std::lock_guard lock(m_mutex);
        const nlohmann::json answers = m_scenario.value("answers", nlohmann::json::object());
        if (answers.contains(key))
            return answerFrom(request, answers[key]);
        return answerFrom(request, { { "json", defaultReply(key) } });
    }
    return makeStatusResponse(request, http::status::not_found);
}

Response ChannelService::handleInit(const Request& request, const std::string& base, const nlohmann::json& fields)
{
    nlohmann::json scenario;
    {
        std::lock_guard lock(m_mutex);
        scenario = m_scenario;
    }
    // An answer set for a base goes out before the sign is checked, so a scenario can make one
    // server address fail while others work. The keys need the trailing slash, as in "/cs/".
    const nlohmann::json bases = scenario.value("bases", nlohmann::json::object());
    if (bases.contains(base))
        return answerFrom(request, bases[base]);
    // The init sign is over four fields in a fixed order, then the secret.
    auto field = [&](const char* key) {
        // An absent field still counts as "name=" in this sign, unlike in signOf, which leaves it
        // out.
        const std::string name = str(key);
        return name + "=" + (fields.contains(name) ? fields[name].get<std::string>() : std::string());
    };
    const std::string text = field("TarvoSDKIsFirstOpen") + "&" + field("TarvoSDKpackage_id") + "&"
        + field("TarvoSDKSdkVersion") + "&" + field("TarvoSDKVersion");
    const std::string sign = fields.value(str("TarvoSDKsign"), std::string());
    if (md5Hex(text + scenario.value("appSecret", std::string())) != sign)
        return answerFrom(request, { { "json", { { str("TarvoSDKsuccess"), 0 }, { str("TarvoSDKcode"), 4001 },
                                                   { str("TarvoSDKmessage"), "sign error" } } } });
    return answerFrom(request, { { "json", channelInitReply(scenario, m_strings) } });
}

// Collects the signed fields from the scenario's "signed" list and the built-in table, then
// compares the sign sent with the computed one. The two lists add up, and a field named in both
// enters the hashed text twice.
bool ChannelService::signIsValid(const std::string& pathKey, const nlohmann::json& fields) const
{
    std::vector<std::string> names;
    std::string secret;
    {
        std::lock_guard lock(m_mutex);
        secret = m_scenario.value("appSecret", std::string());
        const nlohmann::json extra = m_scenario.value("signed", nlohmann::json::object());
        if (extra.contains(pathKey) && extra[pathKey].is_array()) {
            for (const auto& key : extra[pathKey])
                names.push_back(str(key.get<std::string>().c_str()));
        }
    }
    for (const auto& [key, list] : builtInSigned()) {
        if (pathKey == key) {
            for (const char* field : list)
                names.push_back(str(field));
        }
    }
    if (names.empty())
        return true; // an unsigned request
    const std::string signName = str("TarvoSDKsign");
    // Once a request has signed fields, leaving out the sign itself counts as a failure.
    return fields.contains(signName) && fields[signName].get<std::string>() == signOf(fields, names, secret);
}

// The same accepted reply serves for every key; handlePayRequest fills in or replaces members
// afterwards.
nlohmann::json ChannelService::defaultReply(const std::string&) const
{
    return { { str("TarvoSDKsuccess"), 1 }, { str("TarvoSDKcode"), 0 }, { str("TarvoSDKmessage"), "ok" },
        { str("TarvoSDKdata"), nlohmann::json::object() } };
}

ChannelServiceResult loadChannelService(const std::string& stringsPath, const std::string& scenarioPath,
    std::shared_ptr<AccountBook> accounts)
{
    auto strings = readJson(stringsPath);
    if (!strings)
        return { nullptr, "cannot read the channel strings '" + stringsPath + "'" };
    auto scenario = readJson(scenarioPath);
    if (!scenario)
        return { nullptr, "cannot read the channel scenario '" + scenarioPath + "'" };
    // Copied out before the scenario is moved into the service, since the loop below still needs
    // it.
    const nlohmann::json pages = scenario->value("pages", nlohmann::json::object());
    auto service = std::make_shared<ChannelService>(std::move(*strings), std::move(*scenario), std::move(accounts));
    const std::filesystem::path folder = std::filesystem::path(scenarioPath).parent_path();
    for (const auto& [subPath, page] : pages.items()) {
        // Files are found relative to the scenario's folder. A page entry that is not an object
        // yields an empty name and ends in the error below, before page.value could throw on it.
        const std::string file = page.is_object() ? page.value("file", std::string()) : std::string();
        std::ifstream in(folder / file, std::ios::binary);
        if (file.empty() || !in)
            return { nullptr, "cannot read the channel page '" + subPath + "'" };
        std::ostringstream body;
        body << in.rdbuf();
        service->addPage(subPath, page.value("type", std::string("application/octet-stream")), body.str());
    }
    return { service, {} };
}

bool mountChannelService(Router& router, const std::shared_ptr<ChannelService>& service)
{
    // The prefixes are read once, so app ids patched into the scenario later get no mount of their
    // own.
    std::vector<std::string> prefixes = service->mountPrefixes();
    prefixes.emplace_back(kChannelControlPrefix);
    for (const std::string& prefix : prefixes) {
        // Each mount captures the shared pointer, which keeps the service alive for as long as the
        // router holds the function.
        auto mount = std::make_unique<ServiceFunction>(
            [service](const Request& request, std::string_view subPath) { return service->handle(request, subPath); });
        // A refused prefix stops the loop, and the ones mounted before it are not taken back here.
        if (!router.mount(prefix, std::move(mount)))
            return false;
    }
    return true;
}

} // namespace standin
