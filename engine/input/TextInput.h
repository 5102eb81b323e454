#pragma once

#include "engine/script/ScriptObject.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

class TextInputHost;
class OstrelInputBoxIOS;
class OstrelWXKeyboard;

// The runtime's text input, the script's `ostrel_native.textInput`: it lends
// the game a native editor over the game view and reports what the player
// types to methods of its own script wrapper.
//
// Two styles: an edit box at the script's coordinates (kind 1 single-line,
// kind 2 multi-line) reporting through "notify" (1, text) for each change and
// (2, input id) when the editing ends; and a keyboard bar (kind 3), a
// full-width strip on top of the on-screen keyboard, reporting through
// "wxnotify" (1 shown with the keyboard's top, 2 input, 3 confirm, 4
// complete). Any other kind number opens a single-line box.
//
// The runtime context makes one when it starts (reference count 1, kind 0),
// calls createInputBox once and releases it when it stops. Main thread only:
// script calls and view callbacks both arrive there.
class TextInput : public ScriptObject {
public:
    enum Kind : int32_t {
        kNone = 0,
        kSingleLine = 1,
        kMultiLine = 2,
        kKeyboardBar = 3,
    };

    // `host` is the player that shows the game (not owned; it outlives the
    // runtime that makes the text input); without one there is no input box
    // and no keyboard bar.
    explicit TextInput(TextInputHost* host);
    // Ends the box's editing (reporting nothing: the script may be gone) and
    // takes the bar off the screen.
    ~TextInput() override;

    // The wrapper of the script class "TextInput".
    void createScriptObject(JSContextRef context) override;

    // Makes the edit box and the keyboard bar over the player's root view;
    // nothing without a player. A second call only logs a warning.
    virtual void createInputBox();
    // Kind 3 shows the bar with the JSON configuration (an empty text hides
    // it instead); any other kind starts a box edit with the JSON
    // configuration, multi-line for kind 2. A box being edited ends first.
    virtual void show(int32_t kind, int32_t inputId, const std::string& config);
    // Takes the bar away (kind 3) or ends the box's editing (kinds other than
    // 0). The kind stays.
    virtual void hide();
    // A multi-line box takes the JSON text's "y" and "height" (scaled like
    // the box); the bar and a single-line box ignore it.
    virtual void setBound(const std::string& bound);
    // The bar takes the text (cut to its maximum length); a box being edited
    // takes the text and the colour (0xRRGGBB). Nothing is reported.
    virtual void setText(const std::string& text, int32_t color);

    [[nodiscard]] int32_t kind() const { return m_kind; }
    [[nodiscard]] TextInputHost* host() const { return m_host; }
    // The views, for the player's hosts and tests; null before
    // createInputBox.
    [[nodiscard]] OstrelInputBoxIOS* inputBox() const { return m_inputBox.get(); }
    [[nodiscard]] OstrelWXKeyboard* keyboardBar() const { return m_keyboardBar.get(); }

    // Events to the script wrapper, called by the views.
    void notifyText(const std::string& text);
    void notifyEditingEnded(int32_t inputId);
    void wxNotifyShown(int32_t keyboardTop);
    void wxNotify(int32_t code, const std::string& text);

private:
    int32_t m_kind = kNone;
    TextInputHost* m_host = nullptr;
    std::unique_ptr<OstrelInputBoxIOS> m_inputBox;
    std::shared_ptr<OstrelWXKeyboard> m_keyboardBar;
};

} // namespace ostrel
