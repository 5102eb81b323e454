/*
 * Checks the text conversions around a request against tables of inputs and exact expected
 * outputs: the JSON result of a download, URL percent-encoding, header lines taken from a JSON
 * object, and the request method. Each test loops over its own rows and shares no state with the
 * others, so a row can be added alone. Value comparisons use EXPECT, so one failing row does not
 * hide the rows after it.
 */
#include "engine/net/HttpRequestImpl.h"
#include "engine/net/Network.h"
#include "engine/net/RequestInfo.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ostrel {
namespace {

TEST(NetworkTextTest, DownloadResultIsCompactEscapedJson)
{
    struct Row {
        std::string url;
        std::string path;
        long status;
        std::string expected;
    };
    // Quotes, backslashes and control characters must come out escaped. The raw literals keep
    // their backslashes, so a newline in the URL is expected as the two characters \n. Codes 0 and
    // -1 are written as plain numbers.
    const Row rows[] = {
        { "http://h/a.js", "/w/h/a.js", 404, R"({"url":"http://h/a.js","path":"/w/h/a.js","code":404})" },
        { "http://h/q?a=\"x\"\\", "", 0, R"({"url":"http://h/q?a=\"x\"\\","path":"","code":0})" },
        { "http://h/\n", "/p\t", -1, R"({"url":"http://h/\n","path":"/p\t","code":-1})" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        RequestInfo request;
        request.url = row.url;
        std::string json = makeDownloadResult(request, row.path, row.status);
        EXPECT_EQ(json, row.expected);
        // Parsing the text again shows that the escaping can be undone, not just that it matches a
        // literal. The parse check is an ASSERT because a failed parse leaves no member to read.
        rapidjson::Document parsed;
        parsed.Parse(json.c_str());
        ASSERT_FALSE(parsed.HasParseError());
        EXPECT_EQ(parsed["url"].GetString(), row.url);
    }
}

TEST(NetworkTextTest, UrlIsEncodedOnceKeepingValidEscapes)
{
    struct Row {
        const char* url;
        const char* expected;
    };
    // A percent sign stays only when two hex digits follow it. In "%zz%4" the first has none and
    // the second has just one, so both become %25. Bytes outside ASCII are encoded one by one, and
    // '#' is encoded too, so no fragment is split off.
    const Row rows[] = {
        { "http://h/a b.js?x=1&y=[2]", "http://h/a%20b.js?x=1&y=%5B2%5D" },
        { "http://h/already%20escaped%2F", "http://h/already%20escaped%2F" },
        { "http://h/100%", "http://h/100%25" },
        { "http://h/%zz%4", "http://h/%25zz%254" },
        { "http://h/\xE4\xB8\xAD", "http://h/%E4%B8%AD" },
        { "http://h/a#frag", "http://h/a%23frag" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(HttpRequestImpl::encodeUrl(row.url), row.expected) << row.url;
}

TEST(NetworkTextTest, HeadersFromJsonFollowMemberOrder)
{
    struct Row {
        const char* json;
        std::vector<std::string> expected;
    };
    // Numbers and booleans turn into text, null and object values are skipped, and an empty string
    // still gives a line, "s: " with its space. A root that is no object, or text that does not
    // parse, gives no headers.
    const Row rows[] = {
        { R"({"B":"2","A":"1"})", { "B: 2", "A: 1" } },
        { R"({"n":5,"t":true,"x":null,"o":{},"s":""})", { "n: 5", "t: true", "s: " } },
        { R"(["A"])", {} },
        { "not json", {} },
        { "", {} },
    };
    for (const Row& row : rows) {
        RequestInfo request;
        // Start from an empty list, so the comparison sees only lines that came from the JSON.
        request.headers = {};
        request.setHeadersFromJson(row.json);
        EXPECT_EQ(request.headers, row.expected) << row.json;
    }
}

TEST(NetworkTextTest, MethodsAreTokensAndOnlyTheStandardOnesChangeCase)
{
    // The method is a std::string because one row holds a NUL byte. An empty `sent` means the
    // method is refused.
    struct Row {
        std::string method;
        std::optional<std::string> sent;
    };
    // One character outside the token set refuses the whole method; nothing is trimmed or cut off.
    // The explicit length 5 keeps the NUL and the X after "GET": as a plain C string the row would
    // end at "GET" and be accepted.
    const Row rows[] = {
        { "GET", "GET" },
        { "get", "GET" },
        { "Delete", "DELETE" },
        { "options", "OPTIONS" },
        { "head", "HEAD" },
        { "pOsT", "POST" },
        { "put", "PUT" },
        // Any other token keeps its case: "patch" is not "PATCH" to a server.
        { "PATCH", "PATCH" },
        { "patch", "patch" },
        { "Frob", "Frob" },
        { "M-SEARCH", "M-SEARCH" },
        { "!#$%&'*+-.^_`|~09az", "!#$%&'*+-.^_`|~09az" },
        { "", std::nullopt },
        { "GE T", std::nullopt },
        { " GET", std::nullopt },
        { "GET\r\nX-Injected: 1", std::nullopt },
        { "GET\t", std::nullopt },
        { std::string("GET\0X", 5), std::nullopt },
        { "GET(1)", std::nullopt },
        { "\"GET\"", std::nullopt },
        { "L\xc3\x96SCHEN", std::nullopt },
        { "GET\x7f", std::nullopt },
    };
    for (const Row& row : rows)
        EXPECT_EQ(normalizeRequestMethod(row.method), row.sent) << '"' << row.method << '"';
}

} // namespace
} // namespace ostrel
