#include "tools/standin-server/StateFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace standin {

namespace {

std::string systemError(const std::string& what, const std::string& path)
{
    return what + " '" + path + "': " + std::strerror(errno);
}

// Writes all of text to the descriptor; false with errno set on failure.
bool writeAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

StateFileRead readStateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return { nlohmann::json::object(), {} };
        return { std::nullopt, systemError("cannot read the state", path) };
    }
    std::string text;
    char buffer[16384];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const std::string error = systemError("cannot read the state", path);
            ::close(fd);
            return { std::nullopt, error };
        }
        text.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
    if (state.is_discarded() || !state.is_object())
        return { std::nullopt, "the state '" + path + "' holds no JSON object; remove it to start afresh" };
    return { std::move(state), {} };
}

std::string writeStateFile(const std::string& path, const nlohmann::json& state)
{
    // mkostemp makes the temporary file 0600 and never follows a link left
    // at its name; the rename then replaces whatever the path held.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemError("cannot keep the state in", path);
    std::string error;
    // Texts from clients may hold broken UTF-8; they are kept with
    // replacement characters rather than failing the save.
    const std::string text = state.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!writeAll(fd, text) || ::fsync(fd) != 0)
        error = systemError("cannot keep the state in", path);
    if (::close(fd) != 0 && error.empty())
        error = systemError("cannot keep the state in", path);
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = systemError("cannot keep the state in", path);
    if (!error.empty())
        ::unlink(temporary.c_str());
    return error;
}

} // namespace standin
