#pragma once

#include <cstdarg>
#include <cstddef>

namespace ostrel {

// Growable NUL-terminated text, the engine's printf-style text builder. The
// text lives in 512 bytes of inline storage until it outgrows them, so short
// messages are built without touching the heap. Growth doubles the capacity
// below 1 MiB and adds 1 MiB above it, never less than the text needs.
//
// One owner, one thread at a time. Not copyable or movable: the data pointer
// may point into the object itself.
class StringBuffer {
public:
    static constexpr std::size_t kInlineCapacity = 512;

    StringBuffer();
    ~StringBuffer();
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;

    // Appends `length` bytes of `text`; a negative length means `text` is
    // NUL-terminated and is measured first. Appending nothing (or a null text)
    // changes nothing. When memory runs out the text stays as it was.
    void append(const char* text, std::ptrdiff_t length = -1);

    // Appends printf-formatted text, growing as needed. Returns the number of
    // bytes appended, or -1 when the C library cannot format the arguments
    // (an invalid multibyte sequence, a result past INT_MAX) or memory runs
    // out; the text is then unchanged. `args` is left untouched, so the caller
    // still owns it and must va_end it.
    int appendFormatV(const char* format, va_list args);
    int appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Starts the text again at length 0 (the capacity is kept) and appends.
    int format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const char* c_str() const { return m_data; }
    const char* data() const { return m_data; }
    std::size_t length() const { return m_length; }
    std::size_t capacity() const { return m_capacity; }
    // True while the text still lives in the inline storage.
    bool isInline() const { return m_data == m_inlineStorage; }

private:
    static std::size_t grownCapacity(std::size_t capacity, std::size_t needed);
    bool reallocate(std::size_t newCapacity);

    char* m_data = m_inlineStorage;
    std::size_t m_capacity = kInlineCapacity;
    std::size_t m_length = 0;
    char m_inlineStorage[kInlineCapacity];
};

} // namespace ostrel
