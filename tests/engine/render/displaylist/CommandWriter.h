#pragma once

// Writes display-list command batches the way the script adapter does:
// 32-bit words after a two-word header.

#include <cstdint>
#include <cstring>
#include <string>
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
    CommandWriter& number(float value)
    {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        m_words.push_back(word);
        return *this;
    }
    CommandWriter& numbers(std::initializer_list<float> values)
    {
        for (float value : values)
            number(value);
        return *this;
    }
    // A zero-ended string padded to whole words.
    CommandWriter& string(const std::string& text)
    {
        const size_t words = text.size() / 4 + 1;
        std::vector<char> bytes(words * 4, 0);
        std::memcpy(bytes.data(), text.data(), text.size());
        for (size_t i = 0; i < words; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, bytes.data() + i * 4, 4);
            m_words.push_back(word);
        }
        return *this;
    }
    size_t size() const { return m_words.size(); }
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
