/*
 * Covers a list of response headers that is read from and written back to the text of a side file
 * and also turned into JSON. The order of the pairs and repeated names survive both conversions,
 * and pairs holding line breaks stay out, so text written by toText can be read again with parse.
 */
#include "engine/net/HttpResponseHeader.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace ostrel {
namespace {

TEST(HttpResponseHeaderTest, ParsesSideFileTextAndWritesItBackUnchanged)
{
    const std::string text = "Content-Type: text/html\r\nETag: \"v1\"\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n";
    HttpResponseHeader headers;
    headers.parse("stale: line\r\n");
    // A second parse starts from nothing: four pairs remain, not five with the stale one.
    headers.parse(text);
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers.toText(), text);

    // Names match without regard to case; the first of repeated names wins.
    EXPECT_EQ(headers.get("content-type"), "text/html");
    EXPECT_EQ(headers.get("SET-COOKIE"), "a=1");
    EXPECT_EQ(headers.get("Content-Type", HttpResponseHeader::Case::kLower), "text/html");
    EXPECT_EQ(headers.get("missing"), "");

    // Lines are trimmed, lines without ':' and empty lines are dropped, and
    // the value keeps any further ':'.
    headers.parse("  Location :  http://host:8080/a  \r\n\r\nno colon here\r\nX-Empty:\r\nLast: 1");
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers.get("location"), "http://host:8080/a");
    // An empty value is kept as a pair, though get returns the same empty string for it as for a
    // missing name; find tells the two apart.
    EXPECT_EQ(headers.get("X-Empty"), "");
    EXPECT_EQ(headers.get("Last"), "1");
}

TEST(HttpResponseHeaderTest, MergeReplacesKnownNamesAndKeepsTheRest)
{
    HttpResponseHeader stored;
    stored.parse("Date: old\r\nETag: \"v1\"\r\nLast-Modified: then\r\n");
    HttpResponseHeader fresh;
    fresh.parse("date: new\r\nCache-Control: max-age=60\r\n");

    stored.merge(fresh);
    // The replaced header keeps its place and its first spelling, Date, and takes the new value; a
    // new name goes to the end.
    EXPECT_EQ(stored.toText(), "Date: new\r\nETag: \"v1\"\r\nLast-Modified: then\r\nCache-Control: max-age=60\r\n");

    stored.remove("etag");
    stored.remove("not there");
    EXPECT_EQ(stored.find("ETag"), stored.end());
    EXPECT_EQ(stored.size(), 3u);
}

TEST(HttpResponseHeaderTest, LeavesOutPairsThatWouldBreakTheSideFile)
{
    HttpResponseHeader headers;
    headers.append("Good", "value");
    headers.append("X-Injected", "a\r\nOstrel-Response-Code: 301");
    headers.append("Bad\nName", "v");
    // A lone carriage return is enough to keep a pair out, through set as well as append.
    headers.set("Location", "http://host/\rnext");
    EXPECT_EQ(headers.toText(), "Good: value\r\n");

    HttpResponseHeader readBack;
    readBack.parse(headers.toText());
    // Written out as given, the value's line break would have made this a header of its own on
    // reading.
    EXPECT_EQ(readBack.find("Ostrel-Response-Code"), readBack.end());
}

TEST(HttpResponseHeaderTest, JsonKeepsOrderRepeatsAndEscapes)
{
    HttpResponseHeader headers;
    EXPECT_EQ(headers.toJson(), "{}");
    headers.append("Set-Cookie", "a=1");
    headers.append("ETag", "\"quoted\" \\ back");
    headers.append("Set-Cookie", "b=2");
    EXPECT_EQ(headers.toJson(), R"({"Set-Cookie":"a=1","ETag":"\"quoted\" \\ back","Set-Cookie":"b=2"})");

    rapidjson::Document parsed;
    parsed.Parse(headers.toJson().c_str());
    ASSERT_TRUE(parsed.IsObject());
    EXPECT_STREQ(parsed["ETag"].GetString(), "\"quoted\" \\ back");
}

} // namespace
} // namespace ostrel
