/*
 * Checks the text that JSON values are written as: no spaces, quotes escaped, other characters
 * left as UTF-8, and an empty string when a value cannot be written.
 */
#include "engine/base/Json.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(JsonTest, WritesCompactText)
{
    rapidjson::Document document;
    document.Parse(R"( { "a" : [1, 2.5, true, null], "b" : { "s" : "x\"y\u4e2d" } } )");
    ASSERT_FALSE(document.HasParseError());
    EXPECT_EQ(ostrel::jsonToString(document), "{\"a\":[1,2.5,true,null],\"b\":{\"s\":\"x\\\"y\xE4\xB8\xAD\"}}");

    EXPECT_EQ(ostrel::jsonToString(rapidjson::Value("text")), "\"text\"");
    EXPECT_EQ(ostrel::jsonToString(rapidjson::Value(rapidjson::kObjectType)), "{}");
}

TEST(JsonTest, NonFiniteNumberGivesEmptyText)
{
    rapidjson::Document document(rapidjson::kObjectType);
    document.AddMember("ok", 1, document.GetAllocator());
    // JSON has no form for NaN. One such member empties the whole result, so the valid "ok" member
    // before it is lost too.
    document.AddMember("bad", std::numeric_limits<double>::quiet_NaN(), document.GetAllocator());
    EXPECT_EQ(ostrel::jsonToString(document), "");
}

} // namespace
