/*
 * Spreads typed text over a row of boxes, one insertion per box. Typing fills the first empty box
 * and deleting clears the last filled one, so through these two the filled boxes stay together at
 * the left. Edits, layout and focus changes all end in updateActiveItem, which picks the box to
 * highlight.
 */
#include "platform/core/HVCodeView.h"

#include "platform/core/HVCodeViewDefaultItem.h"

#include "platform/core/HVFont.h"

#include <algorithm>

HVCodeView::HVCodeView(size_t numberOfItem)
    : HVCodeView(numberOfItem, itemClass<HVCodeViewDefaultItem>())
{
}

HVCodeView::HVCodeView(size_t numberOfItem, const ItemFactory& itemClass)
    : m_spacing(dp(10))
{
    // An empty factory gives a view without boxes, which the other methods must cope with.
    for (size_t i = 0; i < numberOfItem && itemClass; ++i) {
        std::shared_ptr<HVCodeViewItem> item = itemClass();
        addSubview(item);
        m_items.push_back(std::move(item));
    }
}

HVCodeView::~HVCodeView()
{
    for (const auto& item : m_items) {
        item->destroy();
        item->removeFromSuperview();
    }
}

std::string HVCodeView::text() const
{
    std::string joined;
    for (const auto& item : m_items)
        joined += item->text();
    return joined;
}

void HVCodeView::insertText(const std::string& utf8)
{
    if (utf8 == "\n") {
        if (auto delegate = m_delegate.lock())
            delegate->codeViewShouldReturn(*this);
        return;
    }
    std::string text = utf8;
    // The rest goes into a single box whole: "1 2" puts "12" in one box. Input of spaces alone is
    // dropped, and so is input once every box is full.
    std::erase(text, ' ');
    if (text.empty())
        return;
    auto empty = std::find_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->text().empty(); });
    if (empty == m_items.end())
        return;
    (*empty)->setText(text);
    // Boxes fill from the left, so filling the last one completes the code, and only then is the
    // delegate told.
    if (empty + 1 == m_items.end()) {
        if (auto delegate = m_delegate.lock())
            delegate->codeView(*this, this->text());
    }
    updateActiveItem();
}

void HVCodeView::deleteBackward()
{
    auto filled = std::find_if(m_items.rbegin(), m_items.rend(), [](const auto& item) { return !item->text().empty(); });
    if (filled != m_items.rend())
        (*filled)->setText("");
    updateActiveItem();
}

void HVCodeView::layoutSubviews()
{
    if (m_items.empty())
        return;
    const double count = static_cast<double>(m_items.size());
    const ui::Size size = bounds().size;
    // Four boxes in a width of 300 with spacing 10 and no insets get (300 - 30) / 4 = 67.5 each
    // and start at 0, 77.5, 155 and 232.5.
    const double width = (size.width - m_edgeInsets.left - m_edgeInsets.right - (count - 1) * m_spacing) / count;
    const double height = size.height - m_edgeInsets.top - m_edgeInsets.bottom;
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setFrame(ui::Rect(m_edgeInsets.left + i * (width + m_spacing), m_edgeInsets.top, width, height));
    updateActiveItem();
}

void HVCodeView::touchesBegan(const ui::TouchSet&, const ui::Event*)
{
    becomeFirstResponder();
}

void HVCodeView::didBecomeFirstResponder()
{
    updateActiveItem();
}

void HVCodeView::didResignFirstResponder()
{
    updateActiveItem();
}

void HVCodeView::updateActiveItem()
{
    // Clearing every box first keeps at most one active, and none without focus.
    for (const auto& item : m_items)
        item->setActivated(false);
    if (!isFirstResponder() || m_items.empty())
        return;
    // With two of four boxes filled the third is active; when all are filled the last one stays
    // active.
    auto empty = std::find_if(m_items.begin(), m_items.end(), [](const auto& item) { return item->text().empty(); });
    (empty == m_items.end() ? m_items.back() : *empty)->setActivated(true);
}
