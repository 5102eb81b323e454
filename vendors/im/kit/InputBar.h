#pragma once

#include "os/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TextView;
}

namespace vendors::im {

class InputBar;

// What the chat's input bar tells its owner, the input controller. The first
// argument is always the bar. Every call is optional: the defaults do
// nothing, which is how an owner leaves a call unanswered. Main thread.
class ChatInputBarDelegate {
public:
    virtual ~ChatInputBarDelegate() = default;
    virtual void inputBarDidTouchFace(InputBar&) { }
    virtual void inputBarDidTouchMore(InputBar&) { }
    virtual void inputBarDidTouchVoice(InputBar&) { }
    // `offset` is the bar's new height minus its old one (also when 0).
    virtual void inputBarDidChangeInputHeight(InputBar&, double offset) { (void)offset; }
    // Whether the owner takes text from the send key; a bar whose owner
    // takes none leaves the text alone on the send key.
    virtual bool inputBarSendsText(const InputBar&) const { return false; }
    // The text exactly as typed, surrounding blanks included.
    virtual void inputBarDidSendText(InputBar&, const std::string& text) { (void)text; }
    // The path of a finished recording; the file exists when this is called.
    virtual void inputBarDidSendVoice(InputBar&, const std::string& path) { (void)path; }
    virtual void inputBarDidInputAt(InputBar&) { }
    // The mention that a deletion removed, "@" and trailing blank included.
    virtual void inputBarDidDeleteAt(InputBar&, const std::string& text) { (void)text; }
    virtual void inputBarDidTouchKeyboard(InputBar&) { }
};

// The input line of a chat as the kit's input controller drives it: the text
// being written, its emoji and delete keys, and the state of its buttons. The
// chat's own bar implements it; the controller only knows this face of it, so
// the kit stays below the chat that changes the bar. Main thread.
class InputBar : public ui::View {
public:
    // The height of a bar with one line of text.
    static constexpr double kDefaultHeight = 49;
    // How long the bar and the views around it take to follow a new height.
    static constexpr double kHeightChangeSeconds = 0.3;

    using ui::View::View;

    // The owner, held weakly (it owns the bar).
    virtual void setDelegate(ChatInputBarDelegate* delegate) = 0;
    virtual const std::shared_ptr<ui::TextView>& inputTextView() const = 0;
    // Empties the text and lays the height out again.
    virtual void clearInput() = 0;
    virtual std::string getInput() const = 0;
    // Appends an emoji's token ("[微笑]") and lays the height out again.
    virtual void addEmoji(const std::string& emoji) = 0;
    // The emoji panel's delete key: removes the last emoji token, mention or
    // character.
    virtual void backDelete() = 0;
    // Lays the height out again after the text was set from outside.
    virtual void updateTextViewFrame() = 0;
    // The names of the members the text mentions, in the order they were
    // picked; a blank that ends "@" + one of them deletes the whole mention.
    virtual void setMentionNames(std::vector<std::string> names) = 0;
    // Back to typing: the keyboard button goes, the emoji button comes.
    virtual void showTypingButtons() = 0;
    // The height the bar is laid out to. While the bar grows or shrinks its
    // frame passes through the steps of the animation; this is where the
    // animation ends, which is what the owner lays its views out for.
    virtual double laidOutHeight() const = 0;
};

} // namespace vendors::im
