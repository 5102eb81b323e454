/*
 * Keeps text options in one process-wide map and converts them to integers or booleans at each
 * read. The free functions all go through the shared store, whose lock admits several readers or a
 * single writer. A lookup returns a copy, so the conversion runs after the lock is released and a
 * later set or clear cannot disturb it.
 */
#include "engine/base/RuntimeOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

namespace ostrel {
namespace {

// Lets the map be searched with a string_view without making a std::string.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

class RuntimeOptions {
public:
    static RuntimeOptions& shared()
    {
        // The language makes the first initialisation of a local static thread-safe, so several
        // threads may race to the first read.
        static RuntimeOptions options;
        return options;
    }

    std::optional<std::string> find(std::string_view key) const
    {
        std::shared_lock lock(m_mutex);
        auto it = m_values.find(key);
        if (it == m_values.end())
            return std::nullopt;
        // Copied while the lock is still held; a reference could dangle after clear() or change
        // under a concurrent set().
        return it->second;
    }

    void set(std::string_view key, std::string_view value)
    {
        std::unique_lock lock(m_mutex);
        // Searching by view first means that replacing a value builds no new key string.
        auto it = m_values.find(key);
        if (it != m_values.end())
            it->second.assign(value);
        else
            m_values.emplace(std::string(key), std::string(value));
    }

    void clear()
    {
        std::unique_lock lock(m_mutex);
        m_values.clear();
    }

private:
    RuntimeOptions() { m_values.max_load_factor(1.0f); }

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> m_values;
};

// Only `text` is folded to capitals, so `upper` must already be in capitals.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

} // namespace

std::string getOptionString(std::string_view key, std::string_view defaultValue)
{
    auto value = RuntimeOptions::shared().find(key);
    return value ? std::move(*value) : std::string(defaultValue);
}

bool hasOption(std::string_view key)
{
    return RuntimeOptions::shared().find(key).has_value();
}

int getOptionInt(std::string_view key, int defaultValue)
{
    auto value = RuntimeOptions::shared().find(key);
    if (!value)
        return defaultValue;
    // Read as atoi does, but a number beyond the int range stops at the
    // nearest end of the range instead of overflowing.
    const char* text = value->c_str();
    // The cast is needed because isspace is undefined for negative char values other than EOF.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    // The digits are gathered as a positive number. The negative limit is one larger, 2147483648,
    // so that the smallest int can be reached.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min()) : std::numeric_limits<int>::max();
    int64_t magnitude = 0;
    // Limiting after each digit keeps the intermediate value at 21474836489 or less, so digit
    // strings of any length fit in 64 bits: "99999999999" ends as 2147483647.
    for (; *text >= '0' && *text <= '9'; ++text)
        magnitude = std::min(magnitude * 10 + (*text - '0'), limit);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool getOptionBool(std::string_view key, bool defaultValue)
{
    auto value = RuntimeOptions::shared().find(key);
    if (!value)
        return defaultValue;
    return equalsIgnoringAsciiCase(*value, "YES") || equalsIgnoringAsciiCase(*value, "TRUE") || *value == "1";
}

void setOption(std::string_view key, std::string_view value)
{
    RuntimeOptions::shared().set(key, value);
}

void clearOptions()
{
    RuntimeOptions::shared().clear();
}

} // namespace ostrel
