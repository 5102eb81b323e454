#include "os/ui/TableView.h"

#include "os/ui/Button.h"
#include "os/ui/Font.h"
#include "os/ui/GestureRecognizer.h"

#include <algorithm>

// The swipe actions of table rows: the buttons a swipe across a row shows
// over the row's edge, their presses and when they close.

namespace ui {

namespace {

// A button is as wide as its title with this much room on each side, and
// never narrower than kMinimumActionWidth.
constexpr double kActionPadding = 15;
constexpr double kMinimumActionWidth = 60;
constexpr double kActionFontSize = 15;

} // namespace

void TableView::handleSwipe(GestureRecognizer& swipe, SwipeEdge edge)
{
    if (swipe.state() != GestureRecognizerState::Ended)
        return;
    // A swipe on an open row only closes it, whichever way it goes.
    if (m_swipedRow) {
        closeSwipeActions();
        return;
    }
    if (!m_delegate)
        return;
    const std::optional<IndexPath> indexPath = indexPathForItemAtPoint(swipe.locationInView(this));
    if (!indexPath)
        return;
    const std::optional<SwipeActionsConfiguration> configuration = edge == SwipeEdge::Leading
        ? m_delegate->leadingSwipeActionsConfigurationForRowAtIndexPath(*this, *indexPath)
        : m_delegate->trailingSwipeActionsConfigurationForRowAtIndexPath(*this, *indexPath);
    if (configuration && !configuration->actions.empty())
        openSwipeActions(*indexPath, edge, *configuration);
}

void TableView::openSwipeActions(const IndexPath& indexPath, SwipeEdge edge,
    const SwipeActionsConfiguration& configuration)
{
    const Rect row = rectForItem(indexPath);
    auto container = std::make_shared<View>();
    double width = 0;
    std::vector<std::shared_ptr<Button>> buttons;
    for (const std::shared_ptr<ContextualAction>& action : configuration.actions) {
        if (!action)
            continue;
        auto button = std::make_shared<Button>();
        button->setTitle(action->title());
        button->setTitleColor(Color::whiteColor());
        button->setTitleFont(Font::systemFont(kActionFontSize));
        button->setBackgroundColor(action->backgroundColor());
        const double buttonWidth
            = std::max(kMinimumActionWidth, button->sizeThatFits({ row.width(), row.height() }).width + 2 * kActionPadding);
        button->setFrame({ 0, 0, buttonWidth, row.height() });
        std::weak_ptr<Button> weakButton = button;
        button->addTouchUpInsideAction([this, action, weakButton](Button&) {
            // Held while the action runs: its handler may reload the table,
            // which takes the buttons away.
            if (const std::shared_ptr<Button> pressed = weakButton.lock())
                performSwipeAction(action, *pressed);
        });
        width += buttonWidth;
        buttons.push_back(std::move(button));
    }
    // The first action lies nearest the row's edge.
    if (edge == SwipeEdge::Trailing)
        std::reverse(buttons.begin(), buttons.end());
    double x = 0;
    for (const std::shared_ptr<Button>& button : buttons) {
        button->setFrame({ x, 0, button->frame().width(), row.height() });
        x += button->frame().width();
        container->addSubview(button);
    }
    const double left = edge == SwipeEdge::Leading ? row.minX() : row.maxX() - width;
    container->setFrame({ left, row.minY(), width, row.height() });
    addSubview(container);
    m_swipeActionsView = std::move(container);
    m_swipedRow = indexPath;
    ++m_swipeGeneration;
}

void TableView::performSwipeAction(const std::shared_ptr<ContextualAction>& action, View& button)
{
    if (!action->handler()) {
        closeSwipeActions();
        return;
    }
    std::weak_ptr<View> weakTable = weak_from_this();
    const uint64_t generation = m_swipeGeneration;
    action->handler()(*action, button, [weakTable, generation](bool actionPerformed) {
        const std::shared_ptr<View> table = weakTable.lock();
        auto* self = static_cast<TableView*>(table.get());
        // False keeps the row open for another try; a completion for a row
        // closed since then closes nothing.
        if (self && actionPerformed && self->m_swipeGeneration == generation)
            self->closeSwipeActions();
    });
}

void TableView::closeSwipeActions()
{
    if (m_swipeActionsView)
        m_swipeActionsView->removeFromSuperview();
    m_swipeActionsView.reset();
    m_swipedRow.reset();
}

void TableView::itemsWillChange()
{
    closeSwipeActions();
    m_selectedRows.clear();
}

bool TableView::interceptTap(Point point)
{
    if (!m_swipedRow)
        return false;
    // A tap on the buttons is theirs; any other tap closes the row and
    // selects nothing.
    if (m_swipeActionsView && m_swipeActionsView->frame().containsPoint(point))
        return true;
    closeSwipeActions();
    return true;
}

void TableView::contentOffsetDidChange()
{
    closeSwipeActions();
    CellScrollView::contentOffsetDidChange();
}

} // namespace ui
