#include "engine/script/ScriptTestClasses.h"

#include "engine/script/ScriptRefs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Exported by the engine but not declared in its public headers: a
// collection of the objects made since the last one, which finds them dead
// but leaves their memory (and their finalizers) to the next sweep.
extern "C" JS_EXPORT void JSSynchronousEdenCollectForDebugging(JSContextRef);

namespace ostrel::testing {
namespace {

constexpr int kProbes = 64;

// Hands an object to the script without keeping its wrapper in the caller's
// frame, where the collector's stack scan would find it.
__attribute__((noinline)) void handOver(JSContextRef context, ScriptObject* object)
{
    ScriptObject::toScript(context, object);
}

class ScriptObjectLifetimeTest : public ScriptBindingContextTest {
protected:
    // Probes held only natively, each with a wrapper that no script and no
    // protect keeps alive any more.
    void makeProbesWithUnprotectedWrappers()
    {
        for (int i = 0; i < kProbes; ++i) {
            probes.push_back(ObjectRef<Probe>::adopt(new Probe(i)));
            handOver(context, probes.back().get());
        }
        for (int frame = 0; frame < 6; ++frame)
            ScriptObject::advanceFrame();
        ASSERT_EQ(ScriptObject::newWrapperCount(), 0u);
    }

    // Makes and drops many wrappers of the probes' class: their allocation
    // sweeps the memory of wrappers that a collection found dead, which runs
    // those wrappers' finalizers.
    void churnWrappers() { eval("(function () { for (var i = 0; i < 20000; i++) new ProbeBase(-1); })();"); }

    std::vector<ObjectRef<Probe>> probes;
};

// The collector finds wrappers dead some time before their finalizers run.
// A wrapper handed to a script in between must be a live one: the dead one
// would be freed under the script, and a later wrapper could reuse its
// address, so that two objects read as the same one.
TEST_F(ScriptObjectLifetimeTest, WrapperFoundDeadIsNeverHandedOutAgain)
{
    makeProbesWithUnprotectedWrappers();
    eval("var held = [];");
    JSObjectRef held = JSValueToObject(context, eval("held"), nullptr);
    clearStack();
    JSSynchronousEdenCollectForDebugging(context);

    // The collection swept a few of the dead wrappers at once; the others
    // wait for the next wrapper allocation. Those are handed over first,
    // before any new wrapper is made.
    std::vector<int> order;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kProbes; ++i) {
            if (probes[i]->isBound() == (pass == 0))
                order.push_back(i);
        }
    }
    ASSERT_GT(std::count_if(probes.begin(), probes.end(), [](const auto& probe) { return probe->isBound(); }), 0);
    for (int i : order)
        JSObjectSetPropertyAtIndex(context, held, i, ScriptObject::toScript(context, probes[i].get()), nullptr);
    churnWrappers();
    collectGarbage();

    for (int i = 0; i < kProbes; ++i)
        ASSERT_TRUE(probes[i]->isBound()) << "probe " << i << " lost the wrapper the script holds";
    for (int i = 0; i < kProbes; ++i) {
        JSValueRef value = JSObjectGetPropertyAtIndex(context, held, i, nullptr);
        EXPECT_EQ(ScriptObject::fromWrapper(context, value), probes[i].get()) << "probe " << i;
    }
    EXPECT_EQ(evalString("held.map(function (p) { return p.value(); }).join() === "
                         "held.map(function (p, i) { return i; }).join()"),
        "true");
    EXPECT_EQ(evalString("new Set(held).size"), std::to_string(kProbes));
}

} // namespace
} // namespace ostrel::testing
