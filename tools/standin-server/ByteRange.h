#pragma once

#include <cstdint>
#include <string_view>

namespace standin {

// How a Range header applies to a representation of a given size.
struct ByteRange {
    enum class Kind {
        Whole,         // no usable Range: send everything with 200
        Partial,       // send [first, last] with 206
        Unsatisfiable, // a valid range that starts past the end: 416
    };

    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive

    [[nodiscard]] std::uint64_t length() const { return last - first + 1; }
};

// Reads a single "bytes=" range: "N-", "N-M" or the suffix form "-N". A last
// position past the end is cut to the end. Several ranges, another unit or a
// malformed value give Whole, as a server may always ignore a Range header.
[[nodiscard]] ByteRange parseByteRange(std::string_view header, std::uint64_t size);

} // namespace standin
