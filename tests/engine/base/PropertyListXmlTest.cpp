/*
 * Checks the reader that turns an XML property list into a JSON document. Good input is compared
 * through its compact JSON text, which shows types, order and nesting at once. Bad input must
 * return false and leave the document null, so a caller never sees half a result.
 */
#include "engine/base/PropertyListXml.h"

#include "engine/base/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The marker "(error)" is not valid JSON, so it cannot be confused with a parsed value.
std::string parsed(const std::string& xml)
{
    rapidjson::Document document;
    if (!ostrel::parseXmlPropertyList(xml, document))
        return "(error)";
    return ostrel::jsonToString(document);
}

// Adds the declaration, document type and root element, so a case holds just the value under test.
// Cases about the root itself are written out without it.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

TEST(PropertyListXmlTest, ReadsValuesOfEveryKind)
{
    const std::string xml = plist(R"(<dict>
  <key>Name</key><string>A &amp; B &lt;x&gt; &#x4E2D;</string>
  <!-- a comment -->
  <key>Count</key><integer> -42 </integer>
  <key>Scale</key><real>1.5</real>
  <key>On</key><true/>
  <key>Off</key><false/>
  <key>Empty</key><string/>
  <key>Blob</key><data>
    AAEC
  </data>
  <key>List</key><array><integer>1</integer><dict/><array/></array>
  <key>Count</key><integer>7</integer>
</dict>)");
    // The second "Count" replaces the value 42's negative but keeps the first one's place in the
    // order. Spaces around an integer are ignored, while data stays as its raw text, line breaks
    // included, and is not decoded.
    EXPECT_EQ(parsed(xml),
        "{\"Name\":\"A & B <x> \xE4\xB8\xAD\",\"Count\":7,\"Scale\":1.5,\"On\":true,\"Off\":false,\"Empty\":\"\","
        "\"Blob\":\"\\n    AAEC\\n  \",\"List\":[1,{},[]]}");
}

TEST(PropertyListXmlTest, RejectsMalformedText)
{
    std::string tooDeep;
    // These 100 nested arrays are well formed, so it is the depth alone that gets them refused.
    for (int i = 0; i < 100; ++i)
        tooDeep = "<array>" + tooDeep + "</array>";
    const std::string cases[] = {
        "",
        "<dict></dict>",
        plist("<dict><key>a</key></dict>"),
        plist("<dict><string>no key</string></dict>"),
        plist("<integer>12x</integer>"),
        plist("<integer>99999999999999999999</integer>"),
        plist("<string>unclosed"),
        plist("<string>&bogus;</string>"),
        plist("<unknown>1</unknown>"),
        plist("<array><true/>"),
        "<plist version=\"1.0\"><true/>",
        plist(tooDeep),
    };
    for (const std::string& xml : cases) {
        rapidjson::Document document;
        EXPECT_FALSE(ostrel::parseXmlPropertyList(xml, document)) << xml.substr(0, 200);
        EXPECT_TRUE(document.IsNull());
    }
}

} // namespace
