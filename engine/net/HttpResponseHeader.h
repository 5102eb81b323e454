#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel {

// The text without the ASCII white space around it, as header values and
// their parts are read.
[[nodiscard]] std::string_view trimWhitespace(std::string_view text);

// Whether the text holds a CR or LF, which no header name or value may.
[[nodiscard]] bool breaksLine(std::string_view text);

// The headers of one HTTP response as an ordered list of (name, value) pairs.
// Names keep the case they arrived with and are compared without regard to
// ASCII case; a name may occur more than once.
//
// The same list is the content of a cache entry's header side file
// ("<cache file>#header"): one "name: value\r\n" line per pair, in list order.
// COMPAT: that text is read back by later runs, so its form must not change.
//
// A plain value type with no shared state: one thread at a time per object.
class HttpResponseHeader {
public:
    using Field = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Field>::const_iterator;

    // Empties the list, then adds every line of the text. Lines end at '\r';
    // the character after each '\r' (the '\n') is skipped. Empty lines are
    // ignored.
    void parse(std::string_view text);

    // Adds one "name: value" line: split at the first ':', both sides trimmed
    // of white space. A line without ':' is ignored. The pair is appended even
    // when the name is already present.
    void add(std::string_view line);

    // Appends a pair as it is (no trimming, no check for an existing name).
    void append(std::string_view name, std::string_view value);

    // The first pair whose name equals `name` without regard to ASCII case, or
    // end().
    [[nodiscard]] const_iterator find(std::string_view name) const;

    // The value of find(name), or empty. With `lowerCase` the ASCII letters
    // A-Z of the value are lowered.
    enum class Case { kAsStored, kLower };
    [[nodiscard]] std::string get(std::string_view name, Case valueCase = Case::kAsStored) const;

    // Replaces the value of the first pair with that name, or appends the pair
    // when there is none.
    void set(std::string_view name, std::string_view value);
    // Removes the first pair with that name (the "set to null" of the list).
    void remove(std::string_view name);

    // set() for every pair of `other`, in its order. Names that `other` lacks
    // keep their values.
    void merge(const HttpResponseHeader& other);

    // The side-file text: "name: value\r\n" per pair, nothing before the first
    // line or after the last. A pair whose name or value holds '\r' or '\n' is
    // left out, because it would split into lines that were never received and
    // corrupt the file for every later reader.
    [[nodiscard]] std::string toText() const;

    // A JSON object text with one string member per pair, in list order (a
    // repeated name gives repeated members); "{}" for an empty list.
    [[nodiscard]] std::string toJson() const;

    [[nodiscard]] const std::vector<Field>& fields() const { return m_fields; }
    [[nodiscard]] const_iterator begin() const { return m_fields.begin(); }
    [[nodiscard]] const_iterator end() const { return m_fields.end(); }
    [[nodiscard]] bool empty() const { return m_fields.empty(); }
    [[nodiscard]] size_t size() const { return m_fields.size(); }
    void clear() { m_fields.clear(); }

private:
    [[nodiscard]] std::vector<Field>::iterator findMutable(std::string_view name);

    std::vector<Field> m_fields;
};

// True when the two texts are equal without regard to ASCII case.
[[nodiscard]] bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace ostrel
