/*
 * Writes events as lines of JSON, passing the caller's fields through a recursive masker first.
 * Public methods take the mutex and the private helpers expect it held, so the helpers call one
 * another and never the public versions. Object members are masked by name in maskValue, while
 * strings go to maskQuery, which looks for secret parameters inside URLs.
 */
#include "os/foundation/Transcript.h"

#include "os/foundation/Clock.h"
#include "os/foundation/SystemLog.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace foundation {
namespace {

constexpr const char* kMask = "***";

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isQueryEnd(char c)
{
    return c == '&' || c == '#' || c == ' ' || c == '"' || c == '\'' || c == '\n';
}

} // namespace

Transcript& Transcript::shared()
{
    static Transcript transcript;
    return transcript;
}

// Names listed here must be lower case, because isSecretName looks up the lowered name.
Transcript::Transcript()
    // The names below are the login, sign-up and identity fields the SDK
    // screens send; every program that records a transcript masks them.
    : m_secretNames { "password", "token", "secret", "smscode", "autotoken", "auto_token", "regtoken",
        "changetoken", "usersig", "sign", "realname", "idcard", "id_card", "sdkuserid" }
{
}

bool Transcript::open(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    // Opening fails on a stream that already has a file, so the earlier one is closed first.
    m_file.close();
    m_file.clear();
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (m_file)
        return true;
    m_file.close();
    systemLog("Transcript: cannot open " + path);
    return false;
}

void Transcript::close()
{
    std::lock_guard lock(m_mutex);
    m_file.close();
}

bool Transcript::isOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_file.is_open();
}

void Transcript::record(const std::string& kind, const nlohmann::json& fields)
{
    std::lock_guard lock(m_mutex);
    if (!m_file.is_open())
        return;
    const double seconds = std::chrono::duration<double>(clock().now().time_since_epoch()).count();
    nlohmann::json line = { { "t", seconds }, { "kind", kind } };
    // Calls maskValue rather than masked(), which would lock the mutex a second time.
    const nlohmann::json safe = maskValue(fields);
    if (safe.is_object()) {
        for (const auto& [key, value] : safe.items()) {
            // The caller's fields cannot replace the time or the kind.
            if (key != "t" && key != "kind")
                line[key] = value;
        }
    } else if (!safe.is_null()) {
        line["value"] = safe;
    }
    // Bad UTF-8 in a text is replaced rather than ending the program.
    m_file << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Flushed per line, so the lines so far can be read while the program runs or after it ends
    // abruptly.
    m_file.flush();
}

void Transcript::addSecretName(const std::string& name)
{
    if (name.empty())
        return;
    std::lock_guard lock(m_mutex);
    m_secretNames.insert(lowered(name));
}

bool Transcript::isSecretName(const std::string& name) const
{
    return m_secretNames.contains(lowered(name));
}

nlohmann::json Transcript::masked(const nlohmann::json& value) const
{
    std::lock_guard lock(m_mutex);
    return maskValue(value);
}

std::string Transcript::maskedText(const std::string& text) const
{
    std::lock_guard lock(m_mutex);
    return maskQuery(text);
}

// A secret member is replaced whole, whatever its type: {"token": {"a": 1}} becomes {"token":
// "***"}. Array elements are masked one by one; numbers, booleans and null pass unchanged.
nlohmann::json Transcript::maskValue(const nlohmann::json& value) const
{
    if (value.is_object()) {
        nlohmann::json result = nlohmann::json::object();
        for (const auto& [key, member] : value.items())
            result[key] = isSecretName(key) ? nlohmann::json(kMask) : maskValue(member);
        return result;
    }
    if (value.is_array()) {
        nlohmann::json result = nlohmann::json::array();
        for (const nlohmann::json& element : value)
            result.push_back(maskValue(element));
        return result;
    }
    if (value.is_string())
        return maskQuery(value.get<std::string>());
    return value;
}

// Copies the text one character at a time and jumps over secret values: "/a?id=1&token=xy#z"
// becomes "/a?id=1&token=***#z".
std::string Transcript::maskQuery(const std::string& text) const
{
    // Every "name=value" that follows a "?" or "&" is a query parameter,
    // wherever the URL sits in the text.
    std::string result;
    size_t at = 0;
    bool inQuery = false;
    while (at < text.size()) {
        const char c = text[at];
        result += c;
        ++at;
        if (c == '?')
            inQuery = true;
        else if (c == '#' || c == ' ' || c == '\n')
            inQuery = false;
        // Parameters start only after "?" or, inside a query, "&"; an "&" in ordinary text starts
        // none.
        if (!inQuery || (c != '?' && c != '&'))
            continue;
        const size_t equals = text.find('=', at);
        size_t end = at;
        while (end < text.size() && !isQueryEnd(text[end]))
            ++end;
        // An equals sign at or past the end belongs to later text: in "?flag&token=x", "flag" has
        // no value. Nothing is skipped then, and the loop copies the parameter as it stands.
        if (equals == std::string::npos || equals >= end || !isSecretName(text.substr(at, equals - at)))
            continue;
        result += text.substr(at, equals + 1 - at) + kMask;
        // Stops on the delimiter, not after it, so that the next pass copies it and an "&" can
        // open the next parameter.
        at = end;
    }
    return result;
}

} // namespace foundation
