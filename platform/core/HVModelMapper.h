#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

// How the SDK's records are read from API replies: each record's from_json
// reads its fields by JSON key (renamed where the record says) with these
// coercions, the way the platform's key-value model mapper fills a model. A
// missing key, null or a value of another type leaves the field's zero value
// ("" / false / 0). Callable from any thread.

// The "%@" text of a value: a text as it is, a number in decimal (1 → "1",
// 1.5 → "1.5"), a boolean "1" or "0", null (or nothing) "", an array or
// object as its JSON text.
std::string hv_descriptionOf(const nlohmann::json& value);

// A text field: a text, a number's decimal text or a boolean's "1"/"0".
void hvMapText(const nlohmann::json& object, const char* key, std::string& field);
// A BOOL field: a boolean, a non-zero number, or the text "1", "true" or
// "yes" in any case.
void hvMapBool(const nlohmann::json& object, const char* key, bool& field);
// An integer field: a number (fractions cut off) or a text's leading integer.
void hvMapInteger(const nlohmann::json& object, const char* key, int64_t& field);
