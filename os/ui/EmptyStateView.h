#pragma once

#include "os/ui/Font.h"
#include "os/ui/Image.h"
#include "os/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class ImageView;
class Label;

// What a list shows while it has no rows (CellScrollView::setEmptyStateView):
// an image above a title above a detail text, the three centred as one block
// in the view. A part left out (no image, empty text) takes no room. The
// list shows and hides it; interaction is off, so touches reach the list.
// Main thread.
class EmptyStateView : public View {
public:
    EmptyStateView(std::shared_ptr<const Image> image, const std::string& title, const std::string& detail);

    ImageView& imageView() { return *m_imageView; }
    Label& titleLabel() { return *m_titleLabel; }
    Label& detailLabel() { return *m_detailLabel; }
    void setTitleColor(const Color& color);
    void setTitleFont(const Font& font);
    // Whether the view fills the list's whole bounds rather than the part
    // inside its content inset; off by default.
    bool ignoresContentInset() const { return m_ignoresContentInset; }
    void setIgnoresContentInset(bool ignores) { m_ignoresContentInset = ignores; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ImageView> m_imageView;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Label> m_detailLabel;
    bool m_ignoresContentInset = false;
};

} // namespace ui
