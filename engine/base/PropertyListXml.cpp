/*
 * Turns the text of an XML property list into a rapidjson value in one forward pass. A single
 * position moves through the text: the readers for tags, names and character data advance it, and
 * the value, dictionary and array parsers call each other for nested elements. A failure returns
 * false through all callers without moving the position back, so a parser serves for one document.
 * Strings and keys are copied into the target document's allocator, so the result does not depend
 * on the input text.
 */
#include "engine/base/PropertyListXml.h"

#include "engine/base/Utf.h"

#include <charconv>
#include <string>

namespace ostrel {
namespace {

// Nesting deeper than this is refused rather than recursed into.
constexpr int kMaxDepth = 64;

// The name is a view into the parsed text and is valid only as long as that text.
struct Tag {
    std::string_view name;
    bool selfClosing = false;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Replaces the predefined entities and character references.
bool decodeEntities(std::string_view text, std::string& out)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const size_t semicolon = text.find(';', i);
        // A bare ampersand with no semicolon after it makes the whole text malformed; it is not
        // copied through.
        if (semicolon == std::string_view::npos)
            return false;
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        if (entity == "lt") out.push_back('<');
        else if (entity == "gt") out.push_back('>');
        else if (entity == "amp") out.push_back('&');
        else if (entity == "quot") out.push_back('"');
        else if (entity == "apos") out.push_back('\'');
        else if (entity.size() > 1 && entity[0] == '#') {
            // "#x41" leaves the digits "41" in base 16 and "#65" leaves "65" in base 10; both give
            // the letter A.
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            uint32_t codePoint = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), codePoint, hex ? 16 : 10);
            // Every digit must be consumed, so "#12z" fails, and the value may not pass the last
            // Unicode code point.
            if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() || codePoint > 0x10FFFF)
                return false;
            char bytes[6];
            out.append(bytes, utf8EncodeCodePoint(codePoint, bytes));
        } else {
            return false;
        }
        // The loop's own increment then steps over the semicolon.
        i = semicolon;
    }
    return true;
}

class PlistParser {
public:
    PlistParser(std::string_view text, rapidjson::Document::AllocatorType& allocator)
        : m_text(text), m_allocator(allocator) {}

    bool parseDocument(rapidjson::Value& out)
    {
        Tag tag;
        skipMisc();
        if (!readOpenTag(tag) || tag.name != "plist" || tag.selfClosing)
            return false;
        if (!parseValue(out, 0))
            return false;
        skipMisc();
        // Exactly one value may stand between the plist tags. Text after the closing tag is not
        // looked at.
        return readCloseTag("plist");
    }

private:
    bool lookingAt(std::string_view text) const { return m_text.substr(m_pos).starts_with(text); }

    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    bool skipPast(std::string_view end)
    {
        const size_t found = m_text.find(end, m_pos);
        // Without an end marker the position moves to the end of the text, so skipMisc still stops
        // and the next tag read fails.
        m_pos = found == std::string_view::npos ? m_text.size() : found + end.size();
        return found != std::string_view::npos;
    }

    // Skips white space, the XML declaration, the document type and comments.
    void skipMisc()
    {
        // The comment test must come before the general "<!" test: a comment may contain a '>'
        // that would otherwise end the skip too early.
        while (true) {
            skipSpace();
            if (lookingAt("<?"))
                skipPast("?>");
            else if (lookingAt("<!--"))
                skipPast("-->");
            else if (lookingAt("<!"))
                skipPast(">");
            else
                return;
        }
    }

    std::string_view readName()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && isNameChar(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Reads "<name attributes>" or "<name attributes/>"; attributes are skipped.
    bool readOpenTag(Tag& tag)
    {
        if (!lookingAt("<") || lookingAt("</"))
            return false;
        ++m_pos;
        tag.name = readName();
        char quote = 0;
        // Inside quotes a '>' belongs to the attribute value and does not end the tag; only the
        // same kind of quote closes the value.
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text[m_pos];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                // A slash is no name character, so "<true/>" yields the name "true" and sets the
                // flag. The '<' already consumed guarantees that there is a previous character.
                tag.selfClosing = m_text[m_pos - 1] == '/';
                ++m_pos;
                return !tag.name.empty();
            }
        }
        return false;
    }

    bool readCloseTag(std::string_view name)
    {
        if (!lookingAt("</"))
            return false;
        m_pos += 2;
        // The full name is read before comparing, so "</dictionary>" does not pass for "</dict>".
        if (readName() != name)
            return false;
        skipSpace();
        if (!lookingAt(">"))
            return false;
        ++m_pos;
        return true;
    }

    // The character data up to the element's end tag.
    bool readText(const Tag& tag, std::string& out)
    {
        // The output stays empty here: "<string/>" becomes an empty string, while "<integer/>"
        // fails later because it has no digits.
        if (tag.selfClosing)
            return true;
        // The text ends at the first '<', which must begin this element's own end tag; a child
        // element inside a text element fails the parse.
        const size_t end = m_text.find('<', m_pos);
        if (end == std::string_view::npos)
            return false;
        const std::string_view raw = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        return decodeEntities(raw, out) && readCloseTag(tag.name);
    }

    bool parseValue(rapidjson::Value& out, int depth)
    {
        Tag tag;
        skipMisc();
        // The root value has depth 0, so a value at depth 64 is still read and one at depth 65 is
        // refused.
        if (depth > kMaxDepth || !readOpenTag(tag))
            return false;
        if (tag.name == "dict")
            return parseDict(tag, out, depth);
        if (tag.name == "array")
            return parseArray(tag, out, depth);
        if (tag.name == "true" || tag.name == "false") {
            out.SetBool(tag.name == "true");
            // Both "<true/>" and "<true></true>" are accepted.
            return tag.selfClosing || readCloseTag(tag.name);
        }
        std::string text;
        if (!readText(tag, text))
            return false;
        if (tag.name == "string" || tag.name == "data" || tag.name == "date") {
            out.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), m_allocator);
            return true;
        }
        // Numbers are trimmed because from_chars skips no white space: " 12 " reads as 12. Strings
        // above keep their blanks.
        if (tag.name == "integer")
            return parseInteger(trimmed(text), out);
        if (tag.name == "real")
            return parseReal(trimmed(text), out);
        return false;
    }

    bool parseDict(const Tag& tag, rapidjson::Value& out, int depth)
    {
        out.SetObject();
        if (tag.selfClosing)
            return true;
        while (true) {
            skipMisc();
            // Any end tag finishes the loop, but readCloseTag accepts only "dict", so wrongly
            // nested elements fail.
            if (lookingAt("</"))
                return readCloseTag("dict");
            Tag keyTag;
            std::string key;
            if (!readOpenTag(keyTag) || keyTag.name != "key" || !readText(keyTag, key))
                return false;
            rapidjson::Value value;
            if (!parseValue(value, depth + 1))
                return false;
            // A repeated key keeps its last value.
            if (const auto existing = out.FindMember(key.c_str()); existing != out.MemberEnd()) {
                // Assignment in rapidjson moves the value instead of copying it, and leaves the
                // source null.
                existing->value = value;
                continue;
            }
            // AddMember does not look for duplicates itself, hence the search before it.
            out.AddMember(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), m_allocator), value, m_allocator);
        }
    }

    bool parseArray(const Tag& tag, rapidjson::Value& out, int depth)
    {
        out.SetArray();
        if (tag.selfClosing)
            return true;
        while (true) {
            skipMisc();
            if (lookingAt("</"))
                return readCloseTag("array");
            rapidjson::Value value;
            if (!parseValue(value, depth + 1))
                return false;
            out.PushBack(value, m_allocator);
        }
    }

    // Numbers in the form the plist writer produces: decimal, an optional sign.
    template <typename Number>
    static bool parseNumber(std::string_view text, Number& value)
    {
        // from_chars understands a minus sign but not a plus sign.
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Trailing characters, as in "12abc", and numbers out of the type's range both fail, so no
        // integer is wrapped or cut short.
        return !text.empty() && error == std::errc() && end == text.data() + text.size();
    }

    static bool parseInteger(std::string_view text, rapidjson::Value& out)
    {
        int64_t value = 0;
        if (!parseNumber(text, value))
            return false;
        out.SetInt64(value);
        return true;
    }

    static bool parseReal(std::string_view text, rapidjson::Value& out)
    {
        double value = 0;
        if (!parseNumber(text, value))
            return false;
        out.SetDouble(value);
        return true;
    }

    std::string_view m_text;
    rapidjson::Document::AllocatorType& m_allocator;
    // Never exceeds m_text.size(); lookingAt relies on this, since substr throws for a start
    // beyond the end.
    size_t m_pos = 0;
};

} // namespace

bool parseXmlPropertyList(std::string_view xml, rapidjson::Document& document)
{
    // The tree is built with the document's own allocator, because the swap below exchanges only
    // the values. The strings must already belong to the document that keeps them.
    rapidjson::Value root;
    PlistParser parser(xml, document.GetAllocator());
    if (!parser.parseDocument(root)) {
        // Whatever the document held before is dropped on failure as well.
        document.SetNull();
        return false;
    }
    static_cast<rapidjson::Value&>(document).Swap(root);
    return true;
}

} // namespace ostrel
