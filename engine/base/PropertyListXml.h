#pragma once

#include <rapidjson/document.h>

#include <string_view>

namespace ostrel {

// Reads an XML property list into a JSON document: dict → object, array →
// array, string, data and date → string (data stays in Base64), integer →
// 64-bit integer, real → double, true and false → boolean. Returns false and
// leaves the document null when the text is not a well-formed property list.
// Any thread.
[[nodiscard]] bool parseXmlPropertyList(std::string_view xml, rapidjson::Document& document);

} // namespace ostrel
