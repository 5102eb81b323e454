#pragma once

#include <memory>
#include <string>

namespace ui {

class View;

// Which on-screen keyboard a text view asks for. On the desktop every kind
// types the same keys; the kind is kept for the keyboard's frame and for
// whoever inspects the view.
enum class KeyboardType { Default, NumberPad, DecimalPad, PhonePad, EmailAddress };

// The label of the keyboard's Return key.
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };

// What a view being edited receives from the keyboard: committed text,
// deletions and input-method composition ("marked" text, shown underlined and
// not yet part of the committed text). Text views and text fields implement
// it; Application routes the host's keyboard input to the first responder
// through it. Main thread.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;

    // Inserts text at the end of the committed text (the caret stays at the
    // end), ending any composition first. "\n" is the Return key: a text
    // field handles it as Return, a text view inserts a line break.
    virtual void insertText(const std::string& utf8) = 0;
    // Deletes the composed character before the caret; during a composition
    // it deletes from the marked text instead.
    virtual void deleteBackward() = 0;
    // Replaces the marked text; an empty text ends the composition without
    // inserting anything.
    virtual void setMarkedText(const std::string& utf8) = 0;
    // Commits the marked text as typed text.
    virtual void unmarkText() = 0;
    virtual bool hasMarkedText() const = 0;

    virtual KeyboardType keyboardType() const = 0;
    // The bar shown above the keyboard while this client is edited; none by
    // default.
    virtual std::shared_ptr<View> inputAccessoryView() const { return nullptr; }
};

} // namespace ui
