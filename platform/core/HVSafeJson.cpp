/*
 * Reads and builds JSON values with the type tested before each access. The typed getters go
 * through hv_safeObjectForKey and then keep or drop the value by its type, so an absent key, a
 * JSON null and a wrong type look alike to the caller. Results are copies, independent of the
 * value passed in.
 */
#include "platform/core/HVSafeJson.h"

#include "platform/core/HVModelMapper.h"

nlohmann::json hv_safeObjectAtIndex(const nlohmann::json& array, size_t index)
{
    // The library's const operator[] does not check the index, so the bound is tested first.
    if (!array.is_array() || index >= array.size())
        return nullptr;
    return array[index];
}

nlohmann::json hv_safeArrayWithObject(const nlohmann::json& object)
{
    // Made an array explicitly: a default value is null, and a null object would then give null
    // instead of [].
    nlohmann::json list = nlohmann::json::array();
    if (!object.is_null())
        list.push_back(object);
    return list;
}

nlohmann::json hv_safeDictionaryWithObject(const nlohmann::json& object, std::string_view key)
{
    nlohmann::json dictionary = nlohmann::json::object();
    if (!object.is_null() && !key.empty())
        dictionary[std::string(key)] = object;
    return dictionary;
}

nlohmann::json hv_safeObjectForKey(const nlohmann::json& dictionary, std::string_view key)
{
    if (key.empty() || !dictionary.is_object())
        return nullptr;
    auto found = dictionary.find(std::string(key));
    return found == dictionary.end() ? nlohmann::json() : *found;
}

std::optional<std::string> hv_safeStringForKey(const nlohmann::json& dictionary, std::string_view key)
{
    const nlohmann::json value = hv_safeObjectForKey(dictionary, key);
    if (value.is_string() || value.is_number() || value.is_boolean())
        return hv_descriptionOf(value);
    return std::nullopt;
}

nlohmann::json hv_safeArrayForKey(const nlohmann::json& dictionary, std::string_view key)
{
    nlohmann::json value = hv_safeObjectForKey(dictionary, key);
    return value.is_array() ? value : nlohmann::json();
}

nlohmann::json hv_safeDictionaryForKey(const nlohmann::json& dictionary, std::string_view key)
{
    nlohmann::json value = hv_safeObjectForKey(dictionary, key);
    return value.is_object() ? value : nlohmann::json();
}
