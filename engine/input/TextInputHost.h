#pragma once

#include <memory>

namespace ui {
class View;
}

namespace ostrel {

// What the text input needs of the player that shows the game: the view its
// edit boxes and keyboard bar go in, and a shift of the game view while the
// keyboard covers the edited box. The player implements it and the runtime
// hands it to the text input it makes. Main thread.
class TextInputHost {
public:
    // The player's root view; null while it has none.
    [[nodiscard]] virtual std::shared_ptr<ui::View> textInputRootView() const = 0;
    // The player's content scale (view pixels per point).
    [[nodiscard]] virtual double contentScaleFactor() const = 0;
    // Moves the game's container view by `offset` points while the keyboard
    // is visible; a hidden keyboard puts it back.
    virtual void offsetForKeyBoard(float offset, bool keyboardVisible) = 0;

protected:
    ~TextInputHost() = default;
};

} // namespace ostrel
