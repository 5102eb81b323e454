#pragma once

#include "os/ui/TextInputClient.h"
#include "os/ui/View.h"

#include <string>
#include <vector>

namespace ui {

// The picture of the on-screen keyboard's keys, drawn where the keyboard's
// frame says they are, so that what sits on them (a client's accessory bar,
// a page lifted above them) has the keyboard below it as on a phone. Typing
// comes from the host's own keyboard, so the keys are only a picture: a
// touch on them does nothing (the keyboard's window takes it, so it never
// reaches what lies below) and, drawn rather than made of labels, no
// automation finds their captions. Main thread.
class KeyboardKeysView : public View {
public:
    KeyboardKeysView();

    // The keys of that kind of keyboard: a digit pad or the letter keys.
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return m_type; }

    void draw(cairo_t* cr, const Rect& rect) override;

private:
    struct Key {
        std::string title;
        Rect frame;
    };
    // The keys laid out in the bounds, row by row.
    std::vector<Key> layoutKeys() const;

    KeyboardType m_type = KeyboardType::Default;
};

} // namespace ui
