/*
 * Writes a rapidjson value into a memory buffer and discards the partial text when the writer
 * stops early.
 */
#include "engine/base/Json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace ostrel {

std::string jsonToString(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    if (!value.Accept(writer))
        return {};
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace ostrel
