#pragma once

#include <string>

namespace ui {

// The text of an editing view, TextField's and TextView's alike: the
// committed text and, while an input method composes, the marked text after
// it. The caret is always at the end. The changes say whether the shown text
// changed, so that the view knows when to tell its handlers; what Return
// does, the notifications and the drawing stay with the view. Holds only
// valid UTF-8. Main thread (it uses the text engine).
class EditableText {
public:
    // The shown text: the committed text, then the marked text.
    std::string text() const { return m_committed + m_marked; }
    const std::string& committed() const { return m_committed; }
    const std::string& marked() const { return m_marked; }
    bool hasMarkedText() const { return !m_marked.empty(); }
    bool empty() const { return m_committed.empty() && m_marked.empty(); }

    // Replaces the text and ends any composition.
    void setText(const std::string& text);
    // Appends what an input method commits, in place of the text it was
    // composing. False when nothing changed (an empty commit with nothing
    // marked).
    bool insertText(const std::string& utf8);
    // Deletes the last composed character of the marked text, or of the
    // committed text when nothing is marked. False when there was none.
    bool deleteBackward();
    // Replaces the marked text. False when it is the same.
    bool setMarkedText(const std::string& utf8);
    // Keeps the marked text as committed text.
    void unmarkText();

private:
    std::string m_committed;
    std::string m_marked;
};

} // namespace ui
