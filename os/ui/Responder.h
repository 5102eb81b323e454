#pragma once

namespace ui {

// Something in the responder chain: a view or a view controller. Each one
// answers the next one up the chain, which is how code finds the controller
// that owns a view. Main thread.
class Responder {
public:
    virtual ~Responder() = default;

    // The next responder up the chain, or null at its end. The pointer lives
    // as long as the tree it belongs to stays as it is.
    virtual Responder* nextResponder() const = 0;
};

} // namespace ui
