#include "engine/base/Charset.h"

#include <cerrno>
#include <iconv.h>

namespace ostrel {
namespace {

// Owns an iconv conversion descriptor.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (isOpen())
            iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    [[nodiscard]] bool isOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    [[nodiscard]] iconv_t get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Character-set names are plain IANA names. Suffixes such as "//IGNORE" or
// "//TRANSLIT" would make the converter drop or replace bytes it cannot
// decode instead of failing, so names with '/' are not accepted.
bool isAcceptableName(std::string_view charset)
{
    return !charset.empty() && charset.find('/') == std::string_view::npos && charset.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::string> convertCharsetToUtf8(const void* bytes, size_t length, std::string_view charset)
{
    if (!isAcceptableName(charset) || (!bytes && length > 0))
        return std::nullopt;
    const std::string name(charset);
    IconvHandle converter("UTF-8", name.c_str());
    if (!converter.isOpen())
        return std::nullopt;

    std::string output(length * 2 + 16, '\0');
    size_t written = 0;
    char* in = static_cast<char*>(const_cast<void*>(bytes));
    size_t inLeft = length;
    // The input is converted first; the last round passes no input, which
    // flushes a converter that keeps a shift state.
    bool flushed = false;
    while (!flushed) {
        char* out = output.data() + written;
        size_t outLeft = output.size() - written;
        const bool flushing = inLeft == 0;
        const size_t result = flushing ? iconv(converter.get(), nullptr, nullptr, &out, &outLeft)
                                       : iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        written = output.size() - outLeft;
        if (result == static_cast<size_t>(-1)) {
            if (errno != E2BIG)
                return std::nullopt; // An invalid or incomplete sequence.
            output.resize(output.size() * 2);
            continue;
        }
        flushed = flushing;
    }
    output.resize(written);
    return output;
}

} // namespace ostrel
