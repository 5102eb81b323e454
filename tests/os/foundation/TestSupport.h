/*
 * Small helpers for the tests of this folder: temporary environment changes and whole-file text
 * access. ScopedEnv notes a variable's old value before each change and undoes the changes in its
 * destructor.
 */
#pragma once

#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace foundation::test {

using testsupport::ScopedTempDir;

// Sets or unsets environment variables for one test and puts them back after.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv()
    {
        // Newest first, because a variable changed twice is saved twice. With A=1, then set to 2
        // and to 3, the saved values are 1 and 2; undoing 2 and then 1 ends at the true original.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::string& name, const std::string& value)
    {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string& name)
    {
        save(name);
        ::unsetenv(name.c_str());
    }

private:
    void save(const std::string& name)
    {
        const char* value = std::getenv(name.c_str());
        // Keeps "not set" apart from "set to empty", so the destructor knows whether to set the
        // variable or remove it.
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

inline void writeTextFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    // Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readTextFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a caller cannot tell it from an
    // empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace foundation::test
