#pragma once

#include "os/foundation/NotificationCenter.h"
#include "os/ui/TextLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class View;
}

namespace ostrel {

class OstrelInputEditDelegate;
class OstrelMultiLineEdit;
class OstrelSingleLineEdit;
class TextInput;
class TextInputHost;

// The edit box of the text input: places its single-line or multi-line edit
// view over the game at the script's coordinates (scaled from the game view's
// pixels to points), gives it the keyboard, and keeps it above the on-screen
// keyboard by asking the player to shift the game's container view.
//
// One edit at a time: a new one ends the old, and the end of an edit reports
// "notify" (2, input id) to the text input. Main thread.
class OstrelInputBoxIOS {
public:
    // `rootView` hosts the edit views; `textInput` receives the events (not
    // owned; it owns the box); `host` shifts the game view for the keyboard
    // (not owned; it outlives the box).
    OstrelInputBoxIOS(std::shared_ptr<ui::View> rootView, TextInput* textInput, TextInputHost* host);
    // Stops observing the keyboard.
    ~OstrelInputBoxIOS();
    OstrelInputBoxIOS(const OstrelInputBoxIOS&) = delete;
    OstrelInputBoxIOS& operator=(const OstrelInputBoxIOS&) = delete;

    // Starts an edit from the configuration JSON (see TextInput); ends the
    // current one first.
    void enterEditing(const std::string& config, int32_t inputId, bool multiLine);
    // Ends the current edit: the view gives up the keyboard and leaves the
    // root view, then "notify" (2, input id) is reported. Nothing without an
    // edit.
    void exitEditing();
    // While editing: the text colour (0xRRGGBB), then the text; the view lays
    // itself out again. Nothing is reported.
    void setText(const std::string& text, int32_t color);
    // While editing: the JSON text's "y" and "height", times the vertical
    // factor of the current edit.
    void updateBound(const std::string& json);
    // The edit view's bottom plus a margin of 5 points; 0 without an edit.
    [[nodiscard]] float getInputBoxBottomY() const;
    // The keyboard's frame changed: shift the game so the edit view stays
    // above a docked keyboard, or put it back.
    void keyboardHandleNotify(const foundation::Notification& notification);

    // "center" and "right"; anything else aligns left.
    [[nodiscard]] static ui::TextAlignment TextAlignFromString(std::string_view text);

    [[nodiscard]] bool isEditing() const { return m_editing != nullptr; }
    [[nodiscard]] int32_t inputId() const { return m_inputId; }
    [[nodiscard]] float scaleY() const { return m_scaleY; }
    [[nodiscard]] OstrelSingleLineEdit& singleLineEdit() const { return *m_singleLineEdit; }
    [[nodiscard]] OstrelMultiLineEdit& multiLineEdit() const { return *m_multiLineEdit; }

    // Cuts the box and its views off the text input: nothing is reported any
    // more (the text input is going away).
    void detachTextInput();

private:
    std::shared_ptr<OstrelSingleLineEdit> m_singleLineEdit;
    std::shared_ptr<OstrelMultiLineEdit> m_multiLineEdit;
    TextInput* m_textInput = nullptr;
    TextInputHost* m_host = nullptr;
    // The edit in use; null when none. Points at one of the two views.
    OstrelInputEditDelegate* m_editing = nullptr;
    std::shared_ptr<ui::View> m_rootView;
    int32_t m_inputId = 0;
    float m_scaleY = 1;
    foundation::ObserverToken m_willChangeObserver;
};

} // namespace ostrel
