#pragma once

#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Label;
class PagerView;
class TapGestureRecognizer;

// A row of titles over a pager, each in an equal share of the width, with an
// underline under the selected one. A tap on a title brings its list into
// sight; the title follows the pager: the underline travels with the
// pager's position, stretching from the title it leaves to the one it nears
// and shrinking back on arrival, and the title of the list the pager comes
// to rest on becomes selected. Without a pager a tap selects at once.
// Main thread.
class TitleBar : public View {
public:
    explicit TitleBar(const Rect& frame = {});

    const std::vector<std::string>& titles() const { return m_titles; }
    // New titles; the selection goes back to the first.
    void setTitles(std::vector<std::string> titles);
    void setTitleColor(const Color& color);
    void setSelectedTitleColor(const Color& color);
    void setTitleFont(const Font& font);
    void setIndicatorColor(const Color& color);
    // The underline's size at rest; 20 × 4 by default.
    void setIndicatorSize(Size size);
    // Where the underline is now, in the bar's coordinates.
    Rect indicatorFrame() const;

    size_t selectedIndex() const { return m_selectedIndex; }
    // Selects the title at index: with a pager, the pager glides to its list
    // and the title is selected when it arrives. Out of range does nothing.
    void selectItemAtIndex(size_t index);
    // The pager the bar drives and follows (held weakly); it takes over the
    // pager's position and selection handlers.
    void setPager(const std::shared_ptr<PagerView>& pager);
    // Called when a title becomes selected.
    void setDidSelectHandler(std::function<void(size_t)> handler) { m_didSelect = std::move(handler); }

    void layoutSubviews() override;

private:
    void rebuildLabels();
    void select(size_t index);
    void colorLabels();
    double titleCenterX(size_t index) const;
    void placeIndicator();

    std::vector<std::string> m_titles;
    std::vector<std::shared_ptr<Label>> m_labels;
    Color m_titleColor = Color::grayColor();
    Color m_selectedTitleColor = Color::blackColor();
    Font m_titleFont = Font::systemFont(14);
    Size m_indicatorSize { 20, 4 };
    std::shared_ptr<View> m_indicator;
    std::shared_ptr<TapGestureRecognizer> m_tap;
    std::weak_ptr<PagerView> m_pager;
    size_t m_selectedIndex = 0;
    // Where the underline is, in titles (1.5 is half way from the second to
    // the third).
    double m_position = 0;
    std::function<void(size_t)> m_didSelect;
};

} // namespace ui
