#pragma once

#include "os/ui/ReusableView.h"

namespace ui {

// An item of a collection view; its views go into the content view.
// Main thread.
class CollectionViewCell : public ListCell {
public:
    using ListCell::ListCell;
};

} // namespace ui
