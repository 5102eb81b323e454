// The batch stream reader over real contexts: streams of words in, the
// drawing, state and log lines out.

#include "engine/runtime/GLBatchTestSupport.h"

#include "engine/render/webgl/BatchObject.h"
#include "engine/render/webgl/BatchTarget.h"

namespace ostrel::test {
namespace {

using Lines = std::vector<std::string>;

// Each row starts from a fresh GLBatch and fresh contexts; `pixel` is the 2D
// context's pixel (1, 1) afterwards, filled red by fill(RED).
TEST_F(GLBatchTest, StreamsRunOnTheSelectedTargetAndStopWhereTheyMust)
{
    // The log is compared as a whole list, so order and repeats count: a row that expects one line
    // fails if the same line is logged twice, and an empty list means that no line may appear.
    struct Row {
        const char* name;
        const char* script;
        const char* pixel;
        Lines log;
    };
    // Commands before the stopping point keep their effect, so a row with fill(RED) ahead of a bad
    // command still ends red. The truncation rows pass exact with a count of 100 or 1000, so the
    // buffer itself is the limit. In "a count of words past the end" it holds 8 words, and 3036
    // finds three of its four operands and draws nothing. A K of 0xFFFFFFFF would wrap a 32-bit
    // sum with the read position, yet it has to end as truncated too. With count 0 the buffer
    // still matters: 4001 in front logs nothing, 3006 logs the lost context.
    const Row rows[] = {
        { "no selection ever made", "run(fill(RED))", "0,0,0,0", { "ERROR:glbatch: gl context is lost" } },
        { "selection first", "run([4001, t2d].concat(fill(RED)))", "255,0,0,255", {} },
        { "selection of an earlier stream", "run([4001, t2d]); run(fill(RED))", "255,0,0,255", {} },
        { "37 mid-stream", "run([4001, t2d].concat(fill(RED), [37], fill(BLUE)))", "255,0,0,255",
            { "DEBUG:glbatch unknown command: 37" } },
        { "3008 mid-stream", "run([4001, t2d].concat(fill(RED), [3008], fill(BLUE)))", "255,0,0,255",
            { "DEBUG:glbatch unknown command: 3008" } },
        { "drawImage with K = 4 passes six words", "run([4001, t2d, 3027, 4, 0, F(0), F(0), F(0)].concat(fill(RED)))",
            "255,0,0,255", {} },
        { "a fixed command past the end", "run([4001, t2d].concat(fill(RED), [3036, F(0), F(0)]), 100, true)",
            "255,0,0,255", { "ERROR:glbatch: truncated command 3036" } },
        { "a count of words past the end", "run([4001, t2d, 3029, RED, 3036, F(0), F(0), F(4)], 1000, true)",
            "0,0,0,0", { "ERROR:glbatch: truncated command 3036" } },
        { "K of drawImage past the end", "run([4001, t2d].concat(fill(RED), [3027, 0xFFFFFFFF]), 100, true)",
            "255,0,0,255", { "ERROR:glbatch: truncated command 3027" } },
        { "a text without its NUL", "run([4001, t2d].concat(fill(BLUE), [3039, F(0), F(0), R('abcd')]), 100, true)",
            "0,0,255,255", { "ERROR:glbatch: truncated command 3039" } },
        { "2D commands on a WebGL target, reported once", "run([4001, tgl].concat(fill(RED), fill(RED)))", "0,0,0,0",
            { "ERROR:glbatch: gl context is lost" } },
        { "a tid of no target selects none", "run([4001, 999].concat(fill(RED))); run(fill(RED))", "0,0,0,0",
            { "ERROR:glbatch: gl context is lost", "ERROR:glbatch: gl context is lost" } },
        { "a second id for a context drops its first target",
            "run([4001, t2d]); glb.getContextBatchId(ctx); run(fill(RED))", "0,0,0,0",
            { "ERROR:glbatch: gl context is lost" } },
        { "an empty buffer", "glb.nativeFlushCmd(new ArrayBuffer(0), 0); glb.nativeFlushCmd(new ArrayBuffer(0), 5)",
            "0,0,0,0", {} },
        { "count 0 with a selection left in the buffer", "run([4001, t2d], 0)", "0,0,0,0", {} },
        { "count 0 without a selection", "run([3006], 0)", "0,0,0,0", { "ERROR:glbatch: gl context is lost" } },
        { "count 0 once a target is current", "run([4001, t2d]); run([3006], 0)", "0,0,0,0", {} },
        { "no buffer at all", "glb.nativeFlushCmd(undefined, 2); glb.nativeFlushCmd.call({}, new ArrayBuffer(8), 2)",
            "0,0,0,0", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        eval("fresh()");
        // Called for its clearing alone: lines from the row before and from fresh() must not count
        // for this row.
        takeBatchLog();
        eval(row.script);
        // The pixel is read before the log is taken, so a matching line logged by the read itself
        // would fail the row as well.
        EXPECT_EQ(eval("px(1, 1)"), row.pixel);
        EXPECT_EQ(takeBatchLog(), row.log);
    }
}

TEST_F(GLBatchTest, TextsTakeTheirUtf8WordsAndStateWordsKeepTheirForm)
{
    // These values differ from the ones the stream writes below, so the later checks can't pass on
    // what the context held before. Bold starts as true, for example, and has to come out false.
    eval("ctx.nativeSetTextAlign('right'); ctx.nativeSetFontInfo(10, true, true);");
    // 'left' is 4 bytes (2 words), 'top' 3 bytes (1 word), 'é字' 5 bytes (2
    // words); a misread length would shift the fill that follows.
    eval("run([4001, t2d, 3025, S('left'), 3024, S('top'), 3022, S('\\u00e9\\u5b57'), 3030, 3,"
         " 3033, F(12), 2, 1].concat(fill(RED)))");
    // The fill stands last in the stream, so it draws only if each text and number before it took
    // exactly its own words.
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
    EXPECT_EQ(takeBatchLog(), Lines {});
    CanvasRenderingContext2D* c = native2d();
    // The getters are read on the native context, which shows that the words reached it and not
    // just a script-side copy.
    EXPECT_EQ(c->textAlign(), kAlignLeft);
    EXPECT_EQ(c->textBaseline(), kBaselineTop);
    // The width is an integer word: 3 is 3.0, not the float whose bits are 3.
    EXPECT_EQ(c->lineWidth(), 3.0f);
    // Bold and italic are true only for the word 1.
    EXPECT_EQ(c->fontSize(), 12.0f);
    EXPECT_FALSE(c->isBold());
    EXPECT_TRUE(c->isItalic());
}

// A program built through the stream, then the object lookups row by row.
TEST_F(GLBatchTest, WebGLObjectsFollowTheLookupRules)
{
    // The pool alternates objects and ids: pool[0] is the object whose id is pool[1], and so on.
    // Streams name an object by its id, direct calls such as shaderSource take the object itself.
    // The order matters: the first stream creates the shaders, the direct calls give them their
    // text, and only then can the second stream compile and link. The second stream has no 4001,
    // as tgl stays current from the first.
    ASSERT_EQ(eval(R"JS(
var pool = glb.nativeCreateBatchObj(6);
var b = pool[1], p = pool[3], vs = pool[5], fs = pool[7], t = pool[9], spare = pool[11];
run([4001, tgl, 90, b, 92, p, 94, vs, 0x8B31, 94, fs, 0x8B30, 95, t, 6, 0x0DE1, t]);
glb.shaderSource(pool[4], 'attribute vec2 position; void main() { gl_Position = vec4(position, 0.0, 1.0); }');
glb.shaderSource(pool[6], 'precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }');
run([17, vs, 17, fs, 2, p, vs, 2, p, fs, 98, p, 0, S('position'), 45, p, 78, p, 3, 0x8892, b]);
[glb.getProgramParameter(pool[2], 0x8B82), glb.getUniformLocation(pool[2], 'colour') >= 0,
 glb.getUniformLocation(pool[2], 'nope'), JSON.stringify(glb.getShaderSource(pool[4])),
 glb.isProgram(pool[2]), glb.isBuffer(pool[2]), glb.isShader(pool[4]), glb.isTexture(pool[8])].join()
)JS"),
        "1,true,-1,\"\",true,false,true,true");
    EXPECT_EQ(takeBatchLog(), Lines {});
    WebGLRenderingContext* webgl = nativeGL();
    ASSERT_NE(webgl->currentProgram(), nullptr);
    // The buffer bound at the end of the setup is the reference for the rows below, which must all
    // leave it bound.
    WebGLBuffer* buffer = webgl->arrayBuffer();
    ASSERT_NE(buffer, nullptr);

    struct Row {
        const char* name;
        const char* stream;
        Lines log;
    };
    // Unlike the rows of the first test these share one context, so each starts from the state the
    // last one left. The two errors tell two failures apart: "batch object" when the id finds no
    // object, "webgl object" when it finds one that holds nothing or another kind. Deletes pass
    // over both cases without a line.
    const Row rows[] = {
        // Binding none is the context's bindBuffer with no buffer.
        { "bind with oid 0", "[3, 0x8892, 0]", {} },
        { "use with oid 0", "[78, 0]", { "ERROR:glbatch: batch object is lost" } },
        { "need with a dead id", "[17, 9999]", { "ERROR:glbatch: batch object is lost" } },
        { "need with another kind", "[17, b]", { "ERROR:glbatch: webgl object is lost" } },
        { "need with an object of no kind yet", "[45, spare]", { "ERROR:glbatch: webgl object is lost" } },
        { "delete of a dead id", "[26, 12345, 26, 0]", {} },
        { "delete of another kind", "[26, b]", {} },
        { "renderbufferStorage with another target", "[48, 0x8D40, 0x8056, 4, 4, 35, 0x0BE2]", {} },
        { "create on a dead id", "[90, 4242]", { "ERROR:glbatch: batch object is lost" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        eval(std::string("run(") + row.stream + ")");
        EXPECT_EQ(takeBatchLog(), row.log);
        // A failed use or bind must not disturb the bindings. Even the row with oid 0 for the bind
        // leaves the array buffer in place.
        EXPECT_EQ(webgl->currentProgram() != nullptr, true);
        EXPECT_EQ(webgl->arrayBuffer(), buffer);
    }
    // The buffer outlived the delete of another kind. Blending is on only if the
    // renderbufferStorage row took exactly its four operands and let the 35 after it run.
    EXPECT_EQ(eval("[glb.isBuffer(pool[0]), gl.isEnabled(0x0BE2)].join()"), "true,true");

    // A second create on one object lets the first WebGL object go: once
    // nothing else holds it, its GL buffer is deleted.
    eval("run([90, spare, 3, 0x8892, spare, 3, 0x8892, b])");
    // The script's pool array keeps this object alive, so the raw pointer stays usable across the
    // evals below.
    auto* spare = nativeOf<BatchObject>(kBatchObjectClass, "pool[10]");
    ASSERT_NE(spare, nullptr);
    ASSERT_NE(spare->webglObject(), nullptr);
    // Just the GL name is kept, since the first WebGLBuffer is to be gone after the second create.
    // The stream bound it once because glIsBuffer is false for a name that was never bound, then
    // bound b so that the context no longer holds it.
    const GLuint first = static_cast<WebGLBuffer*>(spare->webglObject())->name();
    // The direct GL calls act on whichever context is current on this thread, so it is made
    // current again after each eval.
    webgl->makeCurrent();
    ASSERT_TRUE(glIsBuffer(first));
    eval("run([90, spare])");
    webgl->makeCurrent();
    EXPECT_FALSE(glIsBuffer(first));
    EXPECT_NE(static_cast<WebGLBuffer*>(spare->webglObject())->name(), first);

    // A shader given to useProgram passes no program: the program is unbound.
    eval("run([78, vs])");
    // Contrast this with oid 0 above, which logs an error and keeps the program: an object of the
    // wrong kind here logs nothing and unbinds it.
    EXPECT_EQ(takeBatchLog(), Lines {});
    EXPECT_EQ(webgl->currentProgram(), nullptr);
}

TEST_F(GLBatchTest, TheStreamDrawsWithWebGL)
{
    // Integer and float operands mix in one stream: the rectangle after 89 is plain integers, the
    // four values after 13 are float bits. The last command clears the colour buffer (0x4000), so
    // the pixel shows the green set just before it.
    eval("run([4001, tgl, 89, 0, 0, 8, 8, 13, F(0), F(1), F(0), F(1), 12, 0x4000])");
    EXPECT_EQ(eval("glpx(2, 2)"), "0,255,0,255");
    EXPECT_EQ(takeBatchLog(), Lines {});
}

TEST_F(GLBatchTest, ObjectPoolAndQueriesWithoutTheirObjects)
{
    // Three objects give six entries, an object and its numeric id in turn, and no id may repeat
    // within the pool.
    EXPECT_EQ(eval("var three = glb.nativeCreateBatchObj(3);"
                   "[three.length, three[0] instanceof ostrel_native.BatchObject, typeof three[1],"
                   " three[1] !== three[3] && three[3] !== three[5] && three[1] !== three[5]].join()"),
        "6,true,number,true");
    // One call makes at most 4096 objects, which gives 8192 entries. A larger count gives an empty
    // array and not a shortened one.
    EXPECT_EQ(eval("[glb.nativeCreateBatchObj(0).length, glb.nativeCreateBatchObj(4097).length,"
                   " glb.nativeCreateBatchObj(4096).length].join()"),
        "0,0,8192");
    // Script can't construct a BatchObject directly, while it can construct a GLBatch.
    EXPECT_EQ(eval("try { new ostrel_native.BatchObject(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
    EXPECT_EQ(eval("typeof new ostrel_native.GLBatch().nativeFlushCmd"), "function");

    // Wrong or missing objects, and queries with no WebGL target current,
    // answer as WebGL does for none.
    const char* const queries = "[glb.getUniformLocation(null, 'x'), glb.getAttribLocation(three[0], 'x'),"
                                " JSON.stringify(glb.getActiveAttrib({}, 0)), JSON.stringify(glb.getProgramInfoLog(5)),"
                                " glb.getProgramParameter(three[0], 0x8B82), glb.isProgram(undefined)].join()";
    // The expected answers in query order: -1 for both locations, an empty attribute record, an
    // empty log, -1 for the parameter and false for isProgram.
    const char* const none = "-1,-1,{\"name\":\"\",\"size\":0,\"type\":0},\"\",-1,false";
    EXPECT_EQ(eval(queries), none);
    // A current target of the 2D kind must answer the same as no target at all, which was the
    // state for the check before.
    eval("run([4001, t2d])");
    EXPECT_EQ(eval(queries), none);

    // The first argument is a target id. A 2D target and an unknown id fail alike, with another
    // text than the stream reader's own error.
    eval("glb.bindBuffer(t2d, 0x8892, three[0]); glb.bindBuffer(999, 0x8892, three[0])");
    EXPECT_EQ(takeBatchLog(), (Lines { "ERROR:get context failed: context lost", "ERROR:get context failed: context lost" }));
}

// A page may make a GLBatch of its own and register a context that another
// writer already serves: each writer keeps its own target, so both draw.
TEST_F(GLBatchTest, ASecondWriterGetsATargetOfItsOwn)
{
    eval("var other = new ostrel_native.GLBatch(); var t2 = other.getContextBatchId(ctx);"
         "function runOther(items) { var e = encode(items); other.nativeFlushCmd(e.buffer, e.count); }");
    EXPECT_EQ(eval("t2 > 0"), "true");
    eval("run([4001, t2d].concat(fill(RED)))");
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
    eval("runOther([4001, t2].concat(fill(BLUE)))");
    EXPECT_EQ(eval("px(1, 1)"), "0,0,255,255");
    // No selection here: glb still has its own target current, although the other writer drew on
    // the same context in between.
    eval("run(fill(RED))");
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
    EXPECT_EQ(takeBatchLog(), Lines {});

    // A writer asking again replaces only its own target.
    eval("var again = glb.getContextBatchId(ctx); runOther([4001, t2].concat(fill(BLUE)))");
    EXPECT_EQ(eval("px(1, 1)"), "0,0,255,255");
    eval("run([4001, again].concat(fill(RED)))");
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
    EXPECT_EQ(takeBatchLog(), Lines {});
}

TEST_F(GLBatchTest, DestroyingTheCurrentTargetLeavesNone)
{
    GLBatch* batch = nativeBatch();
    ASSERT_NE(batch, nullptr);
    // This reference is the context's only owner, so the reset below destroys it while its target
    // is still current in the batch.
    auto doomed = ObjectRef<CanvasRenderingContext2D>::adopt(new CanvasRenderingContext2D(nullptr));
    const int32_t id = batch->getContextBatchId(*doomed);
    // A positive id is needed for the cast to uint32_t below to keep its value.
    ASSERT_GT(id, 0);
    eval("run([4001, " + std::to_string(id) + ", 3006])");
    ASSERT_NE(batch->currentTarget(), nullptr);
    EXPECT_EQ(batch->currentTarget()->context2d(), doomed.get());
    doomed.reset();
    // Both ways to the target must be empty after the context dies, or a later stream would reach
    // a destroyed context through the pointer or the id.
    EXPECT_EQ(batch->currentTarget(), nullptr);
    EXPECT_EQ(batch->findTarget(static_cast<uint32_t>(id)), nullptr);
    takeBatchLog();
    // A stream without a selection now reports the lost context, just as if none had ever been
    // made.
    eval("run([3006])");
    EXPECT_EQ(takeBatchLog(), Lines { "ERROR:glbatch: gl context is lost" });
}

} // namespace
} // namespace ostrel::test
