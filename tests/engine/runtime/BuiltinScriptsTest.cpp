/*
 * Checks the scripts that are built into the program as one zlib stream with a table of names,
 * offsets and lengths. BuiltinScripts must inflate the block before a text can be read, and
 * release takes the texts away again until the next inflate. The first test walks the real block,
 * the second feeds small blocks made with deflated() to reach the refusals. The fixture at the end
 * inflates the real block and runs its XML parser in a script engine.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(BuiltinScriptsTest, CompiledBlockHoldsTheThreeScriptsBackToBack)
{
    BuiltinScripts scripts;
    // An ASSERT, because the next statement reads the names at 0 to 2.
    ASSERT_EQ(scripts.count(), 3u);
    EXPECT_THAT((std::vector<std::string> { scripts.name(0), scripts.name(1), scripts.name(2) }),
        ElementsAre("ostrel://native/OXMLParser.js", "ostrel://native/WAGame.js", "ostrel://native/WebGame.js"));
    EXPECT_TRUE(scripts.text(0).empty()) << "nothing is readable before the block is inflated";

    ASSERT_TRUE(scripts.inflate());
    const BuiltinScriptBlock& block = compiledBuiltinScriptBlock();
    size_t offset = 0;
    for (size_t i = 0; i < scripts.count(); ++i) {
        SCOPED_TRACE(scripts.name(i));
        // Each script has to start right after the NUL of the one before it. The running offset
        // must also end at inflatedSize, so the block has no gaps and no bytes left over.
        EXPECT_EQ(block.entries[i].offset, offset);
        const std::string_view text = scripts.text(i);
        EXPECT_FALSE(text.empty());
        // Reads one byte past the view on purpose: that byte still belongs to the block and has to
        // be the NUL.
        EXPECT_EQ(text.data()[text.size()], '\0');
        EXPECT_EQ(scripts.script(scripts.name(i)), text);
        offset += text.size() + 1;
    }
    EXPECT_EQ(offset, block.inflatedSize);
    EXPECT_TRUE(scripts.script("ostrel://native/Missing.js").empty());

    scripts.release();
    EXPECT_FALSE(scripts.isInflated());
    EXPECT_TRUE(scripts.script("ostrel://native/WebGame.js").empty());
    // Every launch inflates the block again.
    ASSERT_TRUE(scripts.inflate());
    EXPECT_FALSE(scripts.script("ostrel://native/WebGame.js").empty());
}

// compressBound gives room for the worst case, and compress2 then changes size to the length
// really written, so the vector is cut to it. Without the cut the stream would carry spare bytes,
// and the truncated row would remove those instead of real data.
std::vector<unsigned char> deflated(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

TEST(BuiltinScriptsTest, ABlockThatDoesNotHoldTogetherIsRefused)
{
    // The length is passed because a string made from the bare literal would stop at the first
    // NUL. The 8 bytes are "one" at 0, a NUL at 3, "two" at 4 and a NUL at 7.
    const std::string good("one\0two\0", 8);
    const std::vector<unsigned char> stream = deflated(good);
    const BuiltinScriptEntry fitting[] = { { "a", 0, 3 }, { "b", 4, 3 } };
    // The second script covers bytes 4 to 7, so its NUL would have to be at 8, just past the
    // block.
    const BuiltinScriptEntry pastTheEnd[] = { { "a", 0, 3 }, { "b", 4, 4 } };
    // Length 2 ends before the "e" of "one", so the byte after the script is not a NUL.
    const BuiltinScriptEntry withoutNul[] = { { "a", 0, 2 } };
    struct Row {
        const char* name;
        BuiltinScriptBlock block;
        bool inflates;
    };
    const Row rows[] = {
        { "sound block", { stream.data(), stream.size(), good.size(), fitting, 2 }, true },
        { "truncated stream", { stream.data(), stream.size() - 4, good.size(), fitting, 2 }, false },
        { "stream shorter than the block", { stream.data(), stream.size(), good.size() + 1, fitting, 2 }, false },
        { "stream longer than the block", { stream.data(), stream.size(), good.size() - 1, fitting, 2 }, false },
        { "script past the end", { stream.data(), stream.size(), good.size(), pastTheEnd, 2 }, false },
        { "script without its NUL", { stream.data(), stream.size(), good.size(), withoutNul, 1 }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, made before the scripts, so that a message from an earlier
        // row cannot satisfy the check below.
        foundation::SystemLogCapture log;
        BuiltinScripts scripts(row.block);
        EXPECT_EQ(scripts.inflate(), row.inflates);
        EXPECT_EQ(scripts.isInflated(), row.inflates);
        if (row.inflates) {
            EXPECT_EQ(scripts.script("b"), "two");
        } else {
            // One bad entry spoils the whole block: "a" itself fits in the row whose second script
            // runs past the end, yet it must not be readable.
            EXPECT_TRUE(scripts.script("a").empty());
            EXPECT_TRUE(log.contains("BuiltinScripts:"));
        }
    }
}

class XmlParserScriptTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        engine.init();
        ASSERT_TRUE(m_scripts.inflate());
    }

    void runXmlParser()
    {
        engine.runScript(m_scripts.script("ostrel://native/OXMLParser.js"), "ostrel://native/OXMLParser.js", 0);
        ASSERT_TRUE(host.jsErrors.empty()) << host.jsErrors.front();
    }

private:
    BuiltinScripts m_scripts;
};

TEST_F(XmlParserScriptTest, DefinesOnlyDOMParserWhichParsesXml)
{
    // The var is declared before its value is worked out, so "before" is in its own list and does
    // not show up as a new global.
    eval("var before = Object.getOwnPropertyNames(this);");
    runXmlParser();
    EXPECT_EQ(eval("Object.getOwnPropertyNames(this).filter(function (n) { return before.indexOf(n) < 0; }).join()"),
        "DOMParser");
    // The second frame's text shows that entities are decoded: &amp; in the source comes back as a
    // plain &.
    EXPECT_EQ(eval("var doc = new DOMParser().parseFromString("
                   "'<atlas version=\"2\"><frame name=\"hero\" x=\"4\"/><frame name=\"tree\">leaf &amp; bark</frame></atlas>',"
                   " 'text/xml');"
                   "var frames = doc.getElementsByTagName('frame');"
                   "[doc.documentElement.tagName, doc.documentElement.getAttribute('version'), frames.length,"
                   " frames[0].getAttribute('x'), frames[1].textContent].join('|')"),
        "atlas|2|2|4|leaf & bark");
}

TEST_F(XmlParserScriptTest, ReportsMalformedXmlThroughTheErrorHandler)
{
    runXmlParser();
    // All three levels go to one function, so the test does not depend on how serious the parser
    // finds the unclosed <b>. Only the start of the message is compared.
    EXPECT_THAT(eval("var problems = [];"
                     "var report = function (text) { problems.push(text); };"
                     "new DOMParser({ errorHandler: { warning: report, error: report, fatalError: report } })"
                     "  .parseFromString('<a><b></a>', 'text/xml');"
                     "problems.join('\\n')"),
        HasSubstr("[xmldom "));
}

} // namespace
} // namespace ostrel::testing
