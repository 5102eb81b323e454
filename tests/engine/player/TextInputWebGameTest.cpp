#include "engine/player/PlayerTestFixture.h"

#include "engine/input/OstrelInputBoxIOS.h"
#include "engine/input/OstrelMultiLineEdit.h"
#include "engine/input/OstrelSingleLineEdit.h"
#include "engine/input/TextInput.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/ui/Application.h"
#include "os/ui/Keyboard.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::testing {
namespace {

// The browser environment script in a running player: input and text-area
// elements drive the real text input, the player types through the view
// layer's keyboard input, and the elements' events are logged.
class TextInputWebGameTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        NativeContext::setBuiltinScriptSource(&BuiltinScripts::compiled());
        startPlayer();
        ASSERT_EQ(eval("typeof HTMLInputElement"), "object");
        eval("var seen = [];"
             "function listen(element, name) {"
             "  ['focus', 'blur', 'input'].forEach(function (type) {"
             "    element.addEventListener(type, function () { seen.push(name + ' ' + type + ' ' + element.value); });"
             "  });"
             "}"
             "var shows = [];"
             "var ti = ostrel_native.textInput;"
             "var nativeShow = ti.show;"
             "ti.show = function (kind, id, config) { shows.push(kind + ' ' + id + ' ' + config); nativeShow.call(ti, kind, id, config); };"
             "function take(list) { var taken = list.join('|'); list.length = 0; return taken; }"
             "var page = document.createElement('div');"
             "page.style.height = 200;"
             "page.style.transform = 'scale(2, 2)';"
             "var input = document.createElement('input');"
             "page.appendChild(input);"
             "input.style.left = 10; input.style.top = 20; input.style.width = 100; input.style.height = 30;"
             "input.style.padding = '2px 4px 6px'; input.style.fontSize = '16px'; input.style.color = '#ff8000';"
             "listen(input, 'input');");
    }

    void TearDown() override
    {
        PlayerTest::TearDown();
        NativeContext::setBuiltinScriptSource(nullptr);
    }

    TextInput& textInput() { return *OstrelNativePlayer_ios::getInstance()->getContext()->textInput(); }

    std::string eval(const std::string& source)
    {
        ScriptEngine* engine = OstrelNativePlayer_ios::getInstance()->getContext()->scriptEngine();
        ScriptValue result = engine->evaluate(source, "test.js");
        if (result.tag() != ScriptValueType::Raw)
            return "<failed>";
        return scriptValueToUtf8(engine->globalContext(), result.raw());
    }
};

TEST_F(TextInputWebGameTest, FocusedInputOpensABoxWhoseTypingBecomesInputEvents)
{
    eval("input.maxLength = 4; input.value = 'ab'; input.focus()");
    // The box: the position and size scaled by the page's transform, the
    // third padding value added to the height, and the box centred in the
    // page's scaled height: 40 + (400 - 72) / 2.
    EXPECT_EQ(eval("take(shows)"),
        R"(1 1 {"inputType":"text","text":"ab","maxLength":4,"x":20,"y":204,"w":200,"h":72,)"
        R"("font_size":32,"font_color":16744448,"textAlign":"left","verticalAlign":"middle"})");
    EXPECT_EQ(eval("take(seen)"), "input focus ab");
    OstrelSingleLineEdit& edit = textInput().inputBox()->singleLineEdit();
    ASSERT_TRUE(edit.isFirstResponder());
    EXPECT_EQ(edit.frame().minY(), 204);

    ui::Application::shared().insertText("c");
    ui::Application::shared().insertText("dé");
    EXPECT_EQ(eval("take(seen)"), "input input abc|input input abcd");
    EXPECT_EQ(eval("input.value"), "abcd");

    // The return key ends the native edit, which blurs the element.
    ui::Application::shared().insertText("\n");
    EXPECT_EQ(eval("take(seen)"), "input blur abcd");
    EXPECT_FALSE(edit.isFirstResponder());
}

TEST_F(TextInputWebGameTest, FocusMovesBetweenElementsAndAnOldEditEndingBlursNothing)
{
    eval("var area = document.createElement('textarea');"
         "page.appendChild(area);"
         "area.style.top = 50; area.style.height = 40; area.style.width = 80;"
         "listen(area, 'area');"
         "input.focus(); area.focus();");
    // The area's focus blurs the input first (its end of edit, numbered 1,
    // arrives while the input is already blurred).
    EXPECT_EQ(eval("take(seen)"), "input focus |input blur |area focus ");
    EXPECT_EQ(eval("take(shows).split('|')[1].slice(0, 4)"), "2 2 ");
    OstrelMultiLineEdit& edit = textInput().inputBox()->multiLineEdit();
    ASSERT_TRUE(edit.isFirstResponder());
    EXPECT_EQ(edit.frame(), ui::Rect(0, 100, 160, 80));

    // The value written by the game goes to the box as well.
    eval("area.value = 'typed by the game'");
    EXPECT_EQ(edit.text(), "typed by the game");
    // A new height while focused moves and resizes the box.
    eval("area.style.height = 60");
    EXPECT_EQ(edit.frame(), ui::Rect(0, 100, 160, 120));

    ui::Application::shared().insertText("\n");
    EXPECT_EQ(eval("take(seen)"), "area input typed by the game\n");
    eval("area.blur(); area.blur();");
    EXPECT_EQ(eval("take(seen)"), "area blur typed by the game\n");
    EXPECT_FALSE(edit.isFirstResponder());
    EXPECT_FALSE(textInput().inputBox()->isEditing());
}

} // namespace
} // namespace ostrel::testing
