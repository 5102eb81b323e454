#pragma once

#include "os/ui/TextInputClient.h"
#include "os/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Label;

// The picture of the on-screen keyboard's keys, drawn where the keyboard's
// frame says they are, so that what sits on them (a client's accessory bar,
// a page lifted above them) has the keyboard below it as on a phone. Typing
// comes from the host's own keyboard, so the keys only show: they take no
// touches. Main thread.
class KeyboardKeysView : public View {
public:
    KeyboardKeysView();

    // The keys of that kind of keyboard: a digit pad or the letter keys.
    void setKeyboardType(KeyboardType type);
    KeyboardType keyboardType() const { return m_type; }

    void layoutSubviews() override;

private:
    void rebuildKeys();

    KeyboardType m_type = KeyboardType::Default;
    // The key caps, row by row, each row as wide as the view.
    std::vector<std::vector<std::shared_ptr<Label>>> m_rows;
};

} // namespace ui
