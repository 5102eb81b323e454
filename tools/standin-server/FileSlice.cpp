/*
 * Streams part of an open file through the calls Beast makes on a file body. adopt() takes a
 * descriptor and sets the window, read() advances through it with pread, and close(), also reached
 * from the destructor, move assignment and the next adopt(), releases the descriptor. The position
 * never exceeds the length, which read() relies on for its subtraction.
 */
#include "tools/standin-server/FileSlice.h"

#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/types.h>
#include <unistd.h>

namespace standin {

namespace {

// Reads errno, so call it right after the failing system call, before another one can overwrite
// it.
boost::beast::error_code lastSystemError()
{
    return {errno, boost::system::system_category()};
}

} // namespace

FileSlice::~FileSlice()
{
    boost::beast::error_code ignored;
    close(ignored);
}

// The source is left with -1, so its destructor closes nothing and the descriptor keeps a single
// owner.
FileSlice::FileSlice(FileSlice&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_offset(other.m_offset)
    , m_length(other.m_length)
    , m_position(other.m_position)
{
}

FileSlice& FileSlice::operator=(FileSlice&& other) noexcept
{
    if (this != &other) {
        boost::beast::error_code ignored;
        close(ignored);
        m_fd = std::exchange(other.m_fd, -1);
        m_offset = other.m_offset;
        m_length = other.m_length;
        m_position = other.m_position;
    }
    return *this;
}

void FileSlice::adopt(int fd, std::uint64_t offset, std::uint64_t length)
{
    boost::beast::error_code ignored;
    close(ignored);
    m_fd = fd;
    m_offset = offset;
    m_length = length;
    m_position = 0;
}

void FileSlice::close(boost::beast::error_code& ec)
{
    ec = {};
    if (m_fd >= 0 && ::close(m_fd) != 0)
        ec = lastSystemError();
    // Forgotten even when closing failed: the number may already be free for reuse, and a second
    // close could hit another file.
    m_fd = -1;
}

void FileSlice::open(const char*, boost::beast::file_mode, boost::beast::error_code& ec)
{
    ec = boost::system::errc::make_error_code(boost::system::errc::operation_not_supported);
}

std::uint64_t FileSlice::size(boost::beast::error_code& ec) const
{
    ec = {};
    return m_length;
}

std::uint64_t FileSlice::pos(boost::beast::error_code& ec) const
{
    ec = {};
    return m_position;
}

void FileSlice::seek(std::uint64_t offset, boost::beast::error_code& ec)
{
    ec = {};
    m_position = std::min(offset, m_length);
}

std::size_t FileSlice::read(void* buffer, std::size_t n, boost::beast::error_code& ec)
{
    ec = {};
    // With offset 100, length 50 and position 40, a request for 4096 bytes is cut to 10 and read
    // at file offset 140.
    const std::uint64_t wanted = std::min<std::uint64_t>(n, m_length - m_position);
    if (wanted == 0)
        return 0;
    ssize_t got;
    do {
        got = ::pread(m_fd, buffer, static_cast<std::size_t>(wanted), static_cast<off_t>(m_offset + m_position));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        ec = lastSystemError();
        return 0;
    }
    if (got == 0) {
        // The file shrank after the response promised its length; the
        // connection cannot be kept in a consistent state, so fail the write.
        ec = boost::system::errc::make_error_code(boost::system::errc::io_error);
        return 0;
    }
    m_position += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
}

std::size_t FileSlice::write(const void*, std::size_t, boost::beast::error_code& ec)
{
    ec = boost::system::errc::make_error_code(boost::system::errc::bad_file_descriptor);
    return 0;
}

} // namespace standin
