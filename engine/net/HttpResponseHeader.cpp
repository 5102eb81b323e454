/*
 * Stores response headers as an ordered list of pairs and converts it from header text and to
 * side-file text or JSON. parse() cuts the text into lines for add(), which splits and trims each
 * one and hands the pair to append(). Lookups and edits scan from the front and stop at the first
 * match, so later pairs of a repeated name are reached only by walking the list.
 */
#include "engine/net/HttpResponseHeader.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>

namespace ostrel {
namespace {

constexpr size_t kSideFileReserve = 2048;

// Works on A-Z alone, whatever the locale, so the bytes of UTF-8 text pass through unchanged.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSpace(char c)
{
    // std::isspace is undefined for negative values other than EOF, which bytes above 127 become
    // where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

void HttpResponseHeader::parse(std::string_view text)
{
    m_fields.clear();
    size_t start = 0;
    // For "A: 1\r\nB: 2" the first '\r' is at 4, so the next line starts at 6; that one ends at
    // 10, the text's size, and start becomes 12, which ends the loop.
    while (start < text.size()) {
        size_t end = text.find('\r', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            add(text.substr(start, end - start));
        // Skip the '\r' and the character after it, the line's '\n'.
        start = end + 2;
    }
}

void HttpResponseHeader::add(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    // Later colons belong to the value: "Host: a:80" gives "Host" and "a:80".
    append(trimWhitespace(line.substr(0, colon)), trimWhitespace(line.substr(colon + 1)));
}

void HttpResponseHeader::append(std::string_view name, std::string_view value)
{
    m_fields.emplace_back(std::string(name), std::string(value));
}

HttpResponseHeader::const_iterator HttpResponseHeader::find(std::string_view name) const
{
    return std::find_if(m_fields.begin(), m_fields.end(),
                        [name](const Field& field) { return equalsIgnoringAsciiCase(field.first, name); });
}

std::vector<HttpResponseHeader::Field>::iterator HttpResponseHeader::findMutable(std::string_view name)
{
    return std::find_if(m_fields.begin(), m_fields.end(),
                        [name](const Field& field) { return equalsIgnoringAsciiCase(field.first, name); });
}

std::string HttpResponseHeader::get(std::string_view name, Case valueCase) const
{
    const auto found = find(name);
    if (found == m_fields.end())
        return {};
    std::string value = found->second;
    if (valueCase == Case::kLower)
        std::transform(value.begin(), value.end(), value.begin(), lowerAscii);
    return value;
}

void HttpResponseHeader::set(std::string_view name, std::string_view value)
{
    const auto found = findMutable(name);
    if (found == m_fields.end())
        append(name, value);
    else
        found->second.assign(value);
}

void HttpResponseHeader::remove(std::string_view name)
{
    const auto found = findMutable(name);
    if (found != m_fields.end())
        m_fields.erase(found);
}

void HttpResponseHeader::merge(const HttpResponseHeader& other)
{
    // A name repeated in other ends with its last value, as each set() overwrites the same first
    // pair: "A: 1" then "A: 2" leaves 2.
    for (const Field& field : other.m_fields)
        set(field.first, field.second);
}

std::string HttpResponseHeader::toText() const
{
    std::string text;
    text.reserve(kSideFileReserve);
    for (const Field& field : m_fields) {
        if (breaksLine(field.first) || breaksLine(field.second))
            continue;
        text.append(field.first).append(": ").append(field.second).append("\r\n");
    }
    return text;
}

std::string HttpResponseHeader::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const Field& field : m_fields) {
        // Passing the lengths keeps a text whole even when it holds a zero byte.
        writer.Key(field.first.data(), static_cast<rapidjson::SizeType>(field.first.size()));
        writer.String(field.second.data(), static_cast<rapidjson::SizeType>(field.second.size()));
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool breaksLine(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Returns a view into the caller's characters, valid only as long as they are; blank text gives an
// empty view.
std::string_view trimWhitespace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace ostrel
