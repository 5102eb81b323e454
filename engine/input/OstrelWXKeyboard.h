#pragma once

#include "engine/input/TextInputConfig.h"
#include "os/foundation/NotificationCenter.h"
#include "os/ui/Font.h"
#include "os/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Button;
class TextField;
class TextView;
} // namespace ui

namespace ostrel {

class TextInput;

// The keyboard bar of the text input: a white, full-width strip that rides
// on top of the on-screen keyboard, holding a one-line text field or, for a
// multi-line configuration, a text view that grows up to maxLine lines and a
// send button. It reports to the text input as "wxnotify": 1 once per show
// with the keyboard's top, 2 for each change, 3 for a confirm (the return
// key or the send button) and 4 when the editing completes.
//
// The bar is made once and lives as long as its text input; it is in the
// player's root view from a show until it is removed. Main thread.
class OstrelWXKeyboard final : public ui::View {
public:
    // Width of the send button at the bar's right end.
    static constexpr double kButtonWidth = 60;

    // Observes the keyboard's frame changes from the start.
    explicit OstrelWXKeyboard(const ui::Rect& frame);
    ~OstrelWXKeyboard() override;

    // Takes the text input that receives the events (null: none; not owned)
    // and lays the bar out at the screen's bottom with its parts.
    void beginUpdateUI(TextInput* textInput);
    // Shows the bar for a configuration: the text field or the text view
    // takes the keyboard and the text. The bar must be in its superview
    // already for its place to be right.
    void show(const TextInputConfig& config);
    // Takes a text from the script (cut to the maximum length when that is
    // above 0) without reporting it.
    void setText(const std::string& text);

    // Lines before the text view scrolls instead of growing; 0 or less
    // stores 3.
    [[nodiscard]] int32_t maxLine() const { return m_maxLine; }
    void setMaxLine(int32_t lines) { m_maxLine = lines > 0 ? lines : kDefaultMaxLine; }
    // Margin above and below the text; 0 stores 10.
    [[nodiscard]] double topOrBottomEdge() const { return m_topOrBottomEdge; }
    void setTopOrBottomEdge(double edge) { m_topOrBottomEdge = edge == 0 ? kDefaultEdge : edge; }
    [[nodiscard]] const ui::Font& font() const { return m_font; }
    void setFont(const ui::Font& font) { m_font = font; }
    [[nodiscard]] double btnH() const { return m_btnH; }

    // The parts, made on first use.
    const std::shared_ptr<ui::TextField>& textField();
    const std::shared_ptr<ui::TextView>& textView();
    const std::shared_ptr<ui::Button>& sendBtn();
    const std::shared_ptr<ui::View>& line();

    [[nodiscard]] bool isMultiline() const { return m_multiline; }
    [[nodiscard]] double keyboardY() const { return m_keyboardY; }
    // The text after the last length cut.
    [[nodiscard]] const std::string& text() const { return m_text; }

    // The keyboard moved: the bar follows it (animated while the keyboard is
    // on screen) and reports its first position after a show.
    void keyboardHandleNotify(const foundation::Notification& notification);
    void updateViewPosWithKeyboardY(double keyboardY, double duration, bool keyboardVisible);

    // The text input is going away: nothing is reported any more.
    void detachTextInput() { m_textInput = nullptr; }

private:
    static constexpr int32_t kDefaultMaxLine = 3;
    static constexpr double kDefaultEdge = 10;

    void setup();
    void resizeTextField();
    void resizeTextView();
    void keyboardFrameChanged(const ui::Rect& end, double duration);
    // A frame whose bottom lies at `screenY` (screen points), in the
    // superview's coordinates.
    ui::Rect frameWithBottomAt(double screenY, double height) const;
    void textFieldTextDidChange();
    bool textFieldShouldReturn();
    void textFieldDidEndEditing();
    void textViewDidChange();
    void onButtonSend();
    // The editing completed: the bar goes away.
    void finishEditing();

    TextInput* m_textInput = nullptr;
    double m_keyboardY = 0;
    // Nothing is owed before the first show, so no keyboard move of another
    // editor reports the bar as shown.
    bool m_showEventSend = true;
    bool m_multiline = false;
    bool m_confirmHold = false;
    int32_t m_maxLength = -1;
    std::string m_text;
    int32_t m_maxLine = kDefaultMaxLine;
    double m_topOrBottomEdge = 8;
    ui::Font m_font = ui::Font::systemFont(18);
    std::shared_ptr<ui::TextView> m_textView;
    std::shared_ptr<ui::TextField> m_textField;
    std::shared_ptr<ui::Button> m_sendBtn;
    std::shared_ptr<ui::View> m_line;
    double m_btnH = 0;
    foundation::ObserverToken m_willChangeObserver;
    foundation::ObserverToken m_didChangeObserver;
};

} // namespace ostrel
