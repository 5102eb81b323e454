#pragma once

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// The framing between the app's web views and the web host program, over
// one stream socket: each message is a JSON header with an optional binary
// payload (a frame's pixels), sent as
//   u32 header length, u32 payload length (both little-endian), header, payload.
// Header-only, so that the host program, which links nothing else of the view
// layer, frames messages with the same code. Each side writes from one thread.
namespace ui::webwire {

struct Message {
    nlohmann::json header;
    std::string payload;
};

// Sanity bounds: a header is a small command; a payload is at most one frame
// of a very large view.
constexpr uint32_t kMaxHeaderBytes = 16u << 20;
constexpr uint32_t kMaxPayloadBytes = 256u << 20;

inline bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // A peer that went away is an error here, not a SIGPIPE.
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

inline bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

inline void putLength(char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline uint32_t getLength(const char* in)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

// False when the peer is gone.
inline bool send(int fd, const nlohmann::json& header, const std::string& payload = {})
{
    // Invalid UTF-8 from a page (a lone surrogate in a title) is replaced
    // rather than thrown about.
    const std::string text = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    char lengths[8];
    putLength(lengths, static_cast<uint32_t>(text.size()));
    putLength(lengths + 4, static_cast<uint32_t>(payload.size()));
    return writeAll(fd, lengths, sizeof lengths) && writeAll(fd, text.data(), text.size())
        && writeAll(fd, payload.data(), payload.size());
}

// Blocks for the next message; false at the end of the stream or on a
// malformed message (after which the stream cannot be trusted).
inline bool receive(int fd, Message& message)
{
    char lengths[8];
    if (!readAll(fd, lengths, sizeof lengths))
        return false;
    const uint32_t headerSize = getLength(lengths);
    const uint32_t payloadSize = getLength(lengths + 4);
    if (headerSize > kMaxHeaderBytes || payloadSize > kMaxPayloadBytes)
        return false;
    std::string text(headerSize, '\0');
    message.payload.assign(payloadSize, '\0');
    if (!readAll(fd, text.data(), text.size()) || !readAll(fd, message.payload.data(), message.payload.size()))
        return false;
    message.header = nlohmann::json::parse(text, nullptr, false);
    return message.header.is_object();
}

} // namespace ui::webwire
