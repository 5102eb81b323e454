#include "os/foundation/FileIO.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {
namespace {

FileError systemError(std::string_view what, const std::string& path)
{
    int code = errno;
    return { code, std::string(what) + " " + path + ": " + std::strerror(code) };
}

bool writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        contents.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

std::optional<std::string> readFileContents(const std::string& path, FileError& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot open", path);
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemError("cannot read", path);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return contents;
}

bool writeFileAtomically(const std::string& path, std::string_view contents, FileError& error)
{
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = systemError("cannot create a temporary file for", path);
        return false;
    }
    // mkostemp already creates the file 0600; fchmod states it for readers.
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    if (!written)
        error = systemError("cannot write", temporary);
    if (::close(fd) != 0 && written) {
        error = systemError("cannot close", temporary);
        written = false;
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        written = false;
    }
    if (!written)
        ::unlink(temporary.c_str());
    return written;
}

std::optional<nlohmann::json> readJsonObjectFile(const std::string& path, FileError& error)
{
    auto text = readFileContents(path, error);
    if (!text)
        return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, /* allow_exceptions */ false);
    if (value.is_discarded()) {
        error = { 0, path + " is not valid JSON" };
        return std::nullopt;
    }
    if (!value.is_object()) {
        error = { 0, path + " does not hold a JSON object" };
        return std::nullopt;
    }
    return value;
}

std::string absoluteNormalPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::string text = (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string dumpJson(const nlohmann::json& value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace foundation
