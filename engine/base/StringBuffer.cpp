#include "engine/base/StringBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ostrel {
namespace {

constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr std::size_t kGrowthAlignment = 32;

std::size_t roundDownToAlignment(std::size_t value)
{
    return value & ~(kGrowthAlignment - 1);
}

} // namespace

StringBuffer::StringBuffer()
{
    m_inlineStorage[0] = '\0';
}

StringBuffer::~StringBuffer()
{
    if (!isInline())
        std::free(m_data);
}

// The growth step: double below 1 MiB, then 1 MiB at a time, but never less
// than what the pending text needs.
std::size_t StringBuffer::grownCapacity(std::size_t capacity, std::size_t needed)
{
    std::size_t grown = capacity < kMebibyte ? capacity * 2 : capacity + kMebibyte;
    return std::max(grown, needed);
}

bool StringBuffer::reallocate(std::size_t newCapacity)
{
    auto* block = static_cast<char*>(std::malloc(newCapacity));
    if (!block)
        return false;
    std::memcpy(block, m_data, m_length + 1);
    if (!isInline())
        std::free(m_data);
    m_data = block;
    m_capacity = newCapacity;
    return true;
}

void StringBuffer::append(const char* text, std::ptrdiff_t length)
{
    if (!text)
        return;
    std::size_t count = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (count == 0)
        return;
    if (m_capacity - m_length < count + 1) {
        std::size_t needed = roundDownToAlignment(m_capacity + count + kGrowthAlignment);
        if (!reallocate(grownCapacity(m_capacity, needed)))
            return;
    }
    std::memcpy(m_data + m_length, text, count);
    m_length += count;
    m_data[m_length] = '\0';
}

int StringBuffer::appendFormatV(const char* format, va_list args)
{
    if (!format)
        return -1;
    for (;;) {
        std::size_t available = m_capacity - m_length;
        // Every attempt formats from its own copy: vsnprintf consumes the
        // argument list, and a retry after growing must start from the top.
        va_list attempt;
        va_copy(attempt, args);
        int written = std::vsnprintf(m_data + m_length, available, format, attempt);
        va_end(attempt);
        if (written < 0) {
            // Arguments the C library cannot format fail the same way on every
            // attempt, so give up rather than grow forever.
            m_data[m_length] = '\0';
            return -1;
        }
        auto count = static_cast<std::size_t>(written);
        if (count < available) {
            m_length += count;
            return written;
        }
        std::size_t extra = count - available + 1;
        std::size_t needed = roundDownToAlignment(m_capacity + extra + kGrowthAlignment - 1);
        if (!reallocate(grownCapacity(m_capacity, needed))) {
            m_data[m_length] = '\0';
            return -1;
        }
    }
}

int StringBuffer::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = appendFormatV(format, args);
    va_end(args);
    return written;
}

int StringBuffer::format(const char* format, ...)
{
    m_length = 0;
    m_data[0] = '\0';
    va_list args;
    va_start(args, format);
    int written = appendFormatV(format, args);
    va_end(args);
    return written;
}

} // namespace ostrel
