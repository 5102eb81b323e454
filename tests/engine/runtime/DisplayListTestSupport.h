#pragma once

// A started runtime with the "nativeRender" option on and the display list
// made by nrInit, plus a script writer of command batches:
//
//   update(function (b) { b.int(101, id).float(5); });
//
// b.int and b.float append words, b.str a zero-ended string padded to whole
// words, b.doubles a float64 block after a pad word when the next word's
// index is odd; send(inUse) writes the header (word 1 = inUse, or the words
// written) and hands the buffer to nrUpdate. node(type) makes an NrNode,
// keeps it alive and answers its nativeId.

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/render/displaylist/ContainerNode.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/DisplayNode.h"
#include "engine/render/displaylist/NodeTables.h"

#include <string>

namespace ostrel::test {

constexpr const char* kCommandWriter = R"JS(
var keep = [];
function node(type) { var n = new ostrel_native.NrNode(type); keep.push(n); return n.nativeId; }
function Batch(words) {
    this.buffer = new ArrayBuffer((words || 4096) * 4);
    this.i32 = new Int32Array(this.buffer);
    this.f32 = new Float32Array(this.buffer);
    this.u8 = new Uint8Array(this.buffer);
    this.f64 = new Float64Array(this.buffer);
    this.pos = 2;
}
Batch.prototype.int = function () {
    for (var i = 0; i < arguments.length; ++i) this.i32[this.pos++] = arguments[i];
    return this;
};
Batch.prototype.float = function () {
    for (var i = 0; i < arguments.length; ++i) this.f32[this.pos++] = arguments[i];
    return this;
};
Batch.prototype.str = function (text) {
    var start = this.pos * 4, words = Math.floor(text.length / 4) + 1;
    for (var i = 0; i < words * 4; ++i) this.u8[start + i] = i < text.length ? text.charCodeAt(i) : 0;
    this.pos += words;
    return this;
};
Batch.prototype.doubles = function (values) {
    if (this.pos % 2 === 1) this.i32[this.pos++] = 0;
    for (var i = 0; i < values.length; ++i) { this.f64[this.pos / 2] = values[i]; this.pos += 2; }
    return this;
};
Batch.prototype.send = function (inUse) {
    this.i32[1] = inUse === undefined ? this.pos : inUse;
    ostrel_native.nrUpdate(this.buffer);
};
function update(build) { var b = new Batch(); build(b); b.send(); }
function toGlobal(id, x, y) { return ostrel_native.nrLocalToGlobal(id, x, y); }
function toLocal(id, x, y) { return ostrel_native.nrGlobalToLocal(id, x, y); }
void 0;
)JS";

class DisplayListScriptTest : public ostrel::testing::NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        setOption("nativeRender", "YES");
        startContext(0);
        ASSERT_EQ(eval(kCommandWriter), "undefined");
        if (initOnStart()) {
            ASSERT_EQ(eval("ostrel_native.nrInit()"), "undefined");
        }
    }

    void TearDown() override
    {
        NativeContextTest::TearDown();
        // A test that failed before the runtime stopped leaves no list behind.
        DisplayList::shutdown();
    }

    virtual bool initOnStart() const { return true; }

    // The id a script expression gives.
    int id(const std::string& expression) { return std::stoi(eval(expression)); }
    DisplayNode* node(int nodeId) { return lookupNode(nodeId); }
    template <class T>
    T* node(int nodeId) { return static_cast<T*>(lookupNode(nodeId)); }
    DisplayList& list() { return *DisplayList::current(); }

    // The ids of a container's children, space-separated.
    std::string childIds(int containerId)
    {
        std::string out;
        for (DisplayNode* child : node(containerId)->asContainer()->children())
            out += (out.empty() ? "" : " ") + std::to_string(child->id());
        return out;
    }
};

} // namespace ostrel::test
