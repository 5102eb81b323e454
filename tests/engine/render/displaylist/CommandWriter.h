#pragma once

// Writes display-list command batches the way the script adapter does:
// 32-bit words after a two-word header, strings zero-ended and padded to
// whole words, float64 blocks aligned to 8 bytes by a pad word.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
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
    CommandWriter& string(const std::string& text)
    {
        const size_t words = text.size() / 4 + 1;
        std::vector<uint32_t> packed(words, 0);
        std::memcpy(packed.data(), text.data(), text.size());
        m_words.insert(m_words.end(), packed.begin(), packed.end());
        return *this;
    }
    // The pad word when the next word's index is odd, then the values.
    CommandWriter& float64s(std::initializer_list<double> values)
    {
        if (m_words.size() % 2 == 1)
            m_words.push_back(0);
        for (double value : values) {
            uint32_t pair[2];
            std::memcpy(pair, &value, sizeof pair);
            m_words.insert(m_words.end(), pair, pair + 2);
        }
        return *this;
    }
    // Starts a command: counts it and writes its id.
    CommandWriter& command(int32_t id)
    {
        ++m_count;
        return integer(id);
    }

    size_t position() const { return m_words.size(); }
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
