#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

// The native store functions recorded; the getters know one key, "k".
class WebGameStorageTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        return "['localStorage', 'sessionStorage'].forEach(function (store) {"
               "  ['SetItem', 'RemoveItem', 'Clear'].forEach(function (op) { ostrel_native[store + op] = recorder(store + op); });"
               "  ostrel_native[store + 'GetItem'] = function (key) {"
               "    record(store + 'GetItem', arguments); return key === 'k' ? store + ' value' : null; };"
               "});";
    }
};

TEST_F(WebGameStorageTest, BothStoragesForwardTextsToTheirOwnNativeStore)
{
    for (const std::string store : { "localStorage", "sessionStorage" }) {
        SCOPED_TRACE(store);
        EXPECT_EQ(eval("[" + store + ".getItem('k'), " + store + ".getItem('missing')].join('|')"), store + " value|");
        EXPECT_EQ(eval(store + ".getItem('missing') === null"), "true");
        eval(store + ".setItem('n', 5); " + store + ".removeItem(7); " + store + ".clear();");
        EXPECT_EQ(takeCalls(),
            store + "GetItem(\"k\"); " + store + "GetItem(\"missing\"); " + store + "GetItem(\"missing\"); " + store +
                "SetItem(\"n\", \"5\"); " + store + "RemoveItem(\"7\"); " + store + "Clear()");
    }
}

} // namespace
} // namespace ostrel::testing
