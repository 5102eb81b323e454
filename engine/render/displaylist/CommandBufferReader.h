#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {

class DisplayList;
class DisplayNode;

// Executes one batch of display-list commands: a buffer of little-endian
// 32-bit words whose word 1 counts the words in use (from word 0) and whose
// commands start at word 2. Each command is an id word followed by its
// arguments; its length follows from the id and, for the variable commands,
// from a count word, float64 padding or zero-ended strings.
//
// The batch ends early, with an ERROR line, at an unknown command id
// ("undefined cmd id: %d \n") and at a command that does not fit the words in
// use ("cmdbuffer: command %d does not fit": a negative count, a count larger
// than the words left, a string without its zero byte). The words in use are
// never taken past the bytes given. Ids that resolve to nothing, or to a node
// of the wrong kind, make their command do nothing.
//
// Thread: main thread; the bytes are only read and only during run().
class CommandBufferReader {
public:
    CommandBufferReader(DisplayList& list, const void* bytes, size_t byteLength);

    void run();

private:
    uint32_t word(size_t index) const;
    int32_t integer(size_t index) const { return static_cast<int32_t>(word(index)); }
    float number(size_t index) const;
    double float64(size_t index) const;
    bool flag(size_t index) const { return integer(index) == 1; }
    // `count` words from word `from`, copied (the buffer may sit at any
    // byte offset).
    std::vector<uint32_t> words(size_t from, size_t count) const;
    std::vector<float> floats(size_t from, size_t count) const;
    std::vector<double> float64s(size_t from, size_t count) const;
    // The word at m_position + offset as the argument of the command.
    int32_t argument(size_t offset) const { return integer(m_position + offset); }
    float floatArgument(size_t offset) const { return number(m_position + offset); }

    // The command's length in words; nullopt when it does not fit.
    std::optional<size_t> commandLength(int32_t id) const;
    std::optional<size_t> countedLength(size_t countOffset, int64_t fixed, int64_t perItem, bool padded) const;
    std::optional<size_t> filterDataLength() const;
    // Whether the id is a known command.
    static bool isKnown(int32_t id);

    // Runs the command at m_position, whose words are all in use.
    void execute(int32_t id, size_t length);
    void executeNodeCommand(int32_t id, DisplayNode& node);
    void executeContainerCommand(int32_t id);
    void executeRecordCommand(int32_t id, size_t length);
    void executeKindCommand(int32_t id, size_t length);
    void executeHandlerCommand(int32_t id, size_t length);

    DisplayList& m_list;
    const unsigned char* m_bytes;
    size_t m_end = 0;
    size_t m_position = 2;
};

} // namespace ostrel
