/*
 * Checks how the page's two storage objects translate their calls into native ones, and what the
 * page sees when the native side refuses an item. Both fixtures differ from WebGameTest only in
 * the script returned by adjustments(), which replaces native store functions before the
 * environment script is evaluated. The tests then compare return values and the recorded call
 * texts.
 */
#include "engine/runtime/WebGameTestSupport.h"

namespace ostrel::testing {
namespace {

// The native store functions recorded; the getters know one key, "k".
class WebGameStorageTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // Native names are the store plus the operation, such as `localStorageSetItem`. These
        // recorders return undefined, which setItem() must not take for a refusal.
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
        // join() writes null as an empty text, so the line above can't tell null from "". This
        // second lookup is why "missing" appears twice in the calls below.
        EXPECT_EQ(eval(store + ".getItem('missing') === null"), "true");
        eval(store + ".setItem('n', 5); " + store + ".removeItem(7); " + store + ".clear();");
        // The recorder quotes strings only, so "5" and "7" in quotes show that the numbers became
        // texts before the native call.
        EXPECT_EQ(takeCalls(),
            store + "GetItem(\"k\"); " + store + "GetItem(\"missing\"); " + store + "GetItem(\"missing\"); " + store +
                "SetItem(\"n\", \"5\"); " + store + "RemoveItem(\"7\"); " + store + "Clear()");
    }
}

// The native localStorage store answers false for an item it could not keep
// (a full disk): the page gets the browser's QuotaExceededError. The memory
// sessionStorage never refuses, whatever its native answers.
class WebGameFullStorageTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        return "ostrel_native.localStorageSetItem = function (key) { record('localStorageSetItem', arguments); "
               "  return key !== 'full'; };"
               "ostrel_native.sessionStorageSetItem = recorder('sessionStorageSetItem');";
    }
};

TEST_F(WebGameFullStorageTest, ARefusedItemThrowsQuotaExceededErrorAsADOMException)
{
    // 22 is the legacy DOMException code that belongs to QuotaExceededError. The pattern asks for
    // the refused key, in quotes, in the message.
    EXPECT_EQ(eval("try { localStorage.setItem('full', 'x'); 'no throw' } catch (e) {"
                   "  [e instanceof DOMException, e instanceof Error, e.name, e.code, /'full'/.test(e.message)].join('|') }"),
        "true|true|QuotaExceededError|22|true");
    EXPECT_EQ(eval("localStorage.setItem('room', 'x'); sessionStorage.setItem('full', 'x'); 'no throw'"), "no throw");
    // The refused item is listed once: the native store was asked, and its answer caused the
    // exception.
    EXPECT_EQ(takeCalls(),
        "localStorageSetItem(\"full\", \"x\"); localStorageSetItem(\"room\", \"x\"); "
        "sessionStorageSetItem(\"full\", \"x\")");
}

} // namespace
} // namespace ostrel::testing
