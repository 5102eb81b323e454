#pragma once

// Writes display-list command batches the way the script adapter does:
// 32-bit words after a two-word header.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ostrel::test {

class CommandWriter {
public:
    CommandWriter() : m_words(2, 0) { }

    CommandWriter& integer(int32_t value)
    {
        m_words.push_back(static_cast<uint32_t>(value));
        return *this;
    }
    CommandWriter& integers(std::initializer_list<int32_t> values)
    {
        for (int32_t value : values)
            integer(value);
        return *this;
    }
    // Starts a command: counts it and writes its id.
    CommandWriter& command(int32_t id)
    {
        ++m_count;
        return integer(id);
    }

    // The batch with its header: word 0 the count, word 1 the words in use.
    std::vector<uint32_t> finish() const
    {
        std::vector<uint32_t> out = m_words;
        out[0] = static_cast<uint32_t>(m_count);
        out[1] = static_cast<uint32_t>(out.size());
        return out;
    }

private:
    std::vector<uint32_t> m_words;
    int32_t m_count = 0;
};

} // namespace ostrel::test
