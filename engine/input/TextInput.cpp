/*
 * Routes script calls to one of two native editors and carries their events back to the script
 * wrapper. The last kind passed to show is kept in m_kind, and hide, setBound and setText pick the
 * editor from it, so a call before the first show sees kind 0. createInputBox has to run before
 * the editors can react; until then the calls find null pointers and do nothing.
 */
#include "engine/input/TextInput.h"

#include "engine/base/Log.h"
#include "engine/input/OstrelInputBoxIOS.h"
#include "engine/input/OstrelWXKeyboard.h"
#include "engine/input/TextInputBinding.h"
#include "engine/input/TextInputConfig.h"
#include "engine/input/TextInputHost.h"
#include "os/ui/Color.h"
#include "os/ui/Font.h"

namespace ostrel {

namespace {

// The bar goes above the game's own views, like the edit views.
constexpr size_t kKeyboardBarIndex = 5;
constexpr int32_t kKeyboardBarMaxLine = 5;
constexpr double kKeyboardBarFontSize = 18;
constexpr double kKeyboardBarEdge = 10;

} // namespace

TextInput::TextInput(TextInputHost* host)
    : m_host(host)
{
}

// Both editors are detached before either is torn down, because ending the box's edit drops the
// keyboard and the bar would still react to that.
TextInput::~TextInput()
{
    // The script side is gone or going: the views report nothing from here
    // (the keyboard falling for the box would otherwise reach the bar).
    if (m_inputBox)
        m_inputBox->detachTextInput();
    if (m_keyboardBar)
        m_keyboardBar->detachTextInput();
    if (m_inputBox) {
        m_inputBox->exitEditing();
        m_inputBox.reset();
    }
    if (m_keyboardBar) {
        m_keyboardBar->removeFromSuperview();
        m_keyboardBar.reset();
    }
}

void TextInput::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kTextInputClass, this);
}

// Built once: a second call keeps the existing box and bar, so pointers handed out by inputBox and
// keyboardBar stay valid.
void TextInput::createInputBox()
{
    if (m_inputBox) {
        logMessage(kLogWarning, "repeated creation of InputBoxImp");
        return;
    }
    // The box needs the player that runs.
    if (!m_host)
        return;
    std::shared_ptr<ui::View> rootView = m_host->textInputRootView();
    m_inputBox = std::make_unique<OstrelInputBoxIOS>(rootView, this, m_host);
    m_keyboardBar = std::make_shared<OstrelWXKeyboard>(ui::Rect());
    m_keyboardBar->setBackgroundColor(ui::Color::whiteColor());
    m_keyboardBar->setMaxLine(kKeyboardBarMaxLine);
    m_keyboardBar->setFont(ui::Font::systemFont(kKeyboardBarFontSize));
    m_keyboardBar->setTopOrBottomEdge(kKeyboardBarEdge);
    m_keyboardBar->beginUpdateUI(this);
}

void TextInput::show(int32_t kind, int32_t inputId, const std::string& config)
{
    // This tests the previous kind, so it has to run before m_kind is overwritten below.
    if ((m_kind == kSingleLine || m_kind == kMultiLine) && m_inputBox)
        m_inputBox->exitEditing();
    m_kind = kind;
    if (kind != kKeyboardBar) {
        if (m_inputBox)
            m_inputBox->enterEditing(config, inputId, kind == kMultiLine);
        return;
    }
    if (!m_keyboardBar)
        return;
    // An empty configuration hides the bar but leaves m_kind at 3, so a later setText still goes
    // to the bar.
    if (config.empty()) {
        m_keyboardBar->removeFromSuperview();
        return;
    }
    const TextInputConfig barConfig = TextInputConfig::parse(config);
    // In the root view first, so the bar places itself in its coordinates.
    if (m_host) {
        if (std::shared_ptr<ui::View> rootView = m_host->textInputRootView())
            rootView->insertSubview(m_keyboardBar, kKeyboardBarIndex);
    }
    m_keyboardBar->show(barConfig);
}

void TextInput::hide()
{
    // m_kind is left as it is, so setText after a hide still reaches the same editor.
    if (m_kind == kKeyboardBar) {
        if (m_keyboardBar)
            m_keyboardBar->removeFromSuperview();
    } else if (m_kind != kNone && m_inputBox) {
        m_inputBox->exitEditing();
    }
}

void TextInput::setBound(const std::string& bound)
{
    if (m_kind != kKeyboardBar && m_inputBox)
        m_inputBox->updateBound(bound);
}

void TextInput::setText(const std::string& text, int32_t color)
{
    // The colour is dropped for the bar; only the box takes one.
    if (m_kind == kKeyboardBar) {
        if (m_keyboardBar)
            m_keyboardBar->setText(text);
    } else if (m_inputBox) {
        m_inputBox->setText(text, color);
    }
}

// The leading integer of each "notify" call tells the script which event it is: 1 carries the
// text, 2 the input id.
void TextInput::notifyText(const std::string& text)
{
    callMethodWithIntString("notify", 1, text.c_str());
}

void TextInput::notifyEditingEnded(int32_t inputId)
{
    callMethodWithInts("notify", 2, inputId);
}

void TextInput::wxNotifyShown(int32_t keyboardTop)
{
    callMethodWithInts("wxnotify", 1, keyboardTop);
}

void TextInput::wxNotify(int32_t code, const std::string& text)
{
    callMethodWithIntString("wxnotify", code, text.c_str());
}

} // namespace ostrel
