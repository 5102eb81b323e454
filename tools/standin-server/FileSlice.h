#pragma once

#include <boost/beast/core/error.hpp>
#include <boost/beast/core/file_base.hpp>

#include <cstddef>
#include <cstdint>

namespace standin {

// A read-only window [offset, offset + length) of an open file, shaped as a
// Beast File so that a response body can stream part of a file (a byte range)
// without loading it. Positions reported to Beast are relative to the window.
//
// The slice owns its descriptor and closes it on destruction. It is used on
// the connection's thread only.
class FileSlice {
public:
    FileSlice() = default;
    ~FileSlice();
    FileSlice(FileSlice&& other) noexcept;
    FileSlice& operator=(FileSlice&& other) noexcept;
    FileSlice(const FileSlice&) = delete;
    FileSlice& operator=(const FileSlice&) = delete;

    // Takes ownership of fd and exposes length bytes from offset on.
    void adopt(int fd, std::uint64_t offset, std::uint64_t length);

    // The Beast File interface. open() and write() are refused: slices are
    // only made by adopt(), and they are never written.
    void close(boost::beast::error_code& ec);
    void open(const char* path, boost::beast::file_mode mode, boost::beast::error_code& ec);
    [[nodiscard]] bool is_open() const { return m_fd >= 0; }
    std::uint64_t size(boost::beast::error_code& ec) const;
    std::uint64_t pos(boost::beast::error_code& ec) const;
    void seek(std::uint64_t offset, boost::beast::error_code& ec);
    std::size_t read(void* buffer, std::size_t n, boost::beast::error_code& ec);
    std::size_t write(const void* buffer, std::size_t n, boost::beast::error_code& ec);

private:
    int m_fd = -1;
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_position = 0;
};

} // namespace standin
