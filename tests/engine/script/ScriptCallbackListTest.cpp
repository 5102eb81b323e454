/*
 * Exercises a list of callback and this-object pairs that native code calls in order, above all
 * when a callback changes the list during the call. The list sits in s_list, which the tests share
 * with the script functions list.add, list.remove and list.destroy, so a listener can reach the
 * very list that is calling it. Listeners append their name and the dispatched number to calls,
 * and the tests that dispatch compare that log.
 */
#include "engine/script/ScriptTestContext.h"

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptCallbackList.h"
#include "engine/script/ScriptRefs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ostrel::testing {
namespace {

// The list under test, reachable from the script's "list" functions.
std::unique_ptr<ScriptCallbackList> s_list;

ScriptFunction* functionArgument(JSContextRef context, size_t count, const JSValueRef values[])
{
    // The caller must take over the returned reference, as both callers do with adopt. With no
    // argument, null is passed and values is not read.
    return ScriptFunction::getOrCreate(context, count ? values[0] : nullptr);
}

// list.add(f) / list.remove(f): the pair (f, no this).
JSValueRef listAdd(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ObjectRef<ScriptFunction> callback = ObjectRef<ScriptFunction>::adopt(functionArgument(context, count, values));
    // A listener can still call add after list.destroy() has emptied s_list, hence the check. The
    // local reference ends with this function, so the list takes one of its own.
    if (s_list)
        s_list->add(callback.get(), nullptr);
    return nullptr;
}

JSValueRef listRemove(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ObjectRef<ScriptFunction> callback = ObjectRef<ScriptFunction>::adopt(functionArgument(context, count, values));
    if (s_list)
        s_list->remove(callback.get(), nullptr);
    return nullptr;
}

// list.destroy(): the list's owner goes away in the middle of a dispatch.
JSValueRef listDestroy(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    s_list.reset();
    return nullptr;
}

constexpr ScriptFunctionEntry kListFunctions[] = {
    {"add", listAdd},
    {"remove", listRemove},
    {"destroy", listDestroy},
};

class ScriptCallbackListTest : public ScriptContextTest {
protected:
    void SetUp() override
    {
        ScriptContextTest::SetUp();
        s_list = std::make_unique<ScriptCallbackList>();
        ScriptBinding::registerNamespace(context, global, "list", kListFunctions);
        eval("var calls = [];"
             "function listener(name, action) {"
             "  return function (n) { calls.push(name + n + (this && this.tag ? this.tag : '')); if (action) action(); };"
             "}");
    }

    void TearDown() override
    {
        s_list.reset();
        ScriptContextTest::TearDown();
    }

    void dispatch(int n)
    {
        ScriptValue argument = ScriptValue::fromNumber(n);
        s_list->dispatch(1, &argument);
    }
};

TEST_F(ScriptCallbackListTest, DispatchCallsPairsInOrderWithTheirThis)
{
    eval("var a = listener('a'), b = listener('b'); list.add(a); list.add(b); list.add(a);");
    ObjectRef<ScriptFunction> c = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context, eval("listener('c')")));
    ObjectRef<ScriptObject> self = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, eval("({tag: '@'})")));
    s_list->add(c.get(), self.get());
    s_list->add(c.get(), self.get());
    s_list->add(nullptr, self.get());
    // Six adds leave three pairs: a, b, and c with self. The second a, the repeated c and the null
    // callback add nothing, and the protect count below shows that self was protected only once
    // more.
    EXPECT_EQ(s_list->size(), 3u) << "a pair that is already listed is listed once";
    EXPECT_EQ(self->protectCount(), 2); // its own holder protect and the list's

    dispatch(1);
    EXPECT_EQ(evalString("calls.join()"), "a1,b1,c1@");

    s_list->remove(c.get(), nullptr); // not listed with this this-object
    EXPECT_EQ(s_list->size(), 3u);
    s_list->remove(c.get(), self.get());
    EXPECT_EQ(s_list->size(), 2u);
    EXPECT_EQ(self->protectCount(), 1);
}

TEST_F(ScriptCallbackListTest, ListedCallbacksSurviveCollection)
{
    // Once the outer function returns, no script variable refers to the callback, so only the list
    // keeps it and its captured secret from collection.
    eval("(function () { var secret = 'kept'; list.add(function (n) { calls.push(secret + n); }); })();");
    collectGarbage();
    dispatch(2);
    EXPECT_EQ(evalString("calls.join()"), "kept2");
}

TEST_F(ScriptCallbackListTest, RemovalAndAdditionDuringDispatch)
{
    eval("var late = listener('late');"
         "var b = listener('b');"
         "var a = listener('a', function () { list.remove(b); list.add(late); });"
         "list.add(a); list.add(b);");
    dispatch(1);
    EXPECT_EQ(evalString("calls.join()"), "a1") << "b was removed and late added during the dispatch";
    // a is removed so that its action does not run again, which leaves late as the only pair.
    eval("calls = []; list.remove(a);");
    dispatch(2);
    EXPECT_EQ(evalString("calls.join()"), "late2");
}

TEST_F(ScriptCallbackListTest, ListDestroyedDuringDispatchStopsIt)
{
    eval("list.add(listener('a', function () { list.destroy(); })); list.add(listener('b'));");
    // The list is gone by the time dispatch returns, so nothing may go through this pointer
    // afterwards.
    ScriptCallbackList* list = s_list.get();
    ScriptValue argument = ScriptValue::fromNumber(3);
    list->dispatch(1, &argument);
    EXPECT_EQ(s_list, nullptr);
    EXPECT_EQ(evalString("calls.join()"), "a3");
}

TEST_F(ScriptCallbackListTest, ClearDropsEveryProtect)
{
    ObjectRef<ScriptFunction> a = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context, eval("listener('a')")));
    s_list->add(a.get(), nullptr);
    // One reference is the test's own and one is the list's, so the count can still be read after
    // clear.
    EXPECT_EQ(a->refCount(), 2);
    s_list->clear();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_TRUE(s_list->isEmpty());
}

} // namespace
} // namespace ostrel::testing
