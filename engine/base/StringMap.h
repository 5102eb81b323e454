#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel {

// The key-value texts of one game's sessionStorage. Keys and values are kept
// byte for byte as given. Not thread-safe: used on the script thread only.
class StringMap {
public:
    StringMap() = default;
    StringMap(const StringMap&) = delete;
    StringMap& operator=(const StringMap&) = delete;

    // Stores the value under the key, replacing any value it had.
    void set(std::string_view key, std::string_view value);
    // The value stored under the key; nullopt when the key is missing.
    [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
    void remove(std::string_view key);
    void clear();

    [[nodiscard]] size_t size() const { return m_values.size(); }

private:
    std::unordered_map<std::string, std::string> m_values;
};

} // namespace ostrel
