/*
 * Shows a title bar over a table whose rows come from a list of names fixed at construction. The
 * view is its own table's data source and delegate: the table asks it for the row count and cells,
 * and a tapped row leaves through the pick handler as an index into the names. Both handlers are
 * read at the moment of the tap, so they may be set or replaced after construction.
 */
#include "os/ui/PickerListView.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Screen.h"

namespace ui {
namespace {

constexpr const char* kPickerRowIdentifier = "PickerRow";
constexpr double kBarHeight = 44;

} // namespace

PickerListView::PickerListView(const Rect& frame, const std::string& title, std::vector<std::string> names)
    : View(frame)
    , m_names(std::move(names))
{
    setBackgroundColor(Color::whiteColor());
    m_title = std::make_shared<Label>();
    m_title->setText(title);
    m_title->setFont(Font::boldSystemFont(17));
    m_title->setTextAlignment(TextAlignment::Center);
    addSubview(m_title);
    m_cancelButton = std::make_shared<Button>();
    m_cancelButton->setTitle("Cancel");
    m_cancelButton->setTitleColor(Color::rgba(0, 0.48, 1, 1));
    m_cancelButton->setAccessibilityIdentifier("PickerCancelButton");
    m_cancelButton->addTouchUpInsideAction([this](Button&) {
        if (m_cancel)
            m_cancel();
    });
    addSubview(m_cancelButton);
    m_table = std::make_shared<TableView>();
    // cellForRowAtIndexPath dequeues with this same identifier, so the two must stay in step.
    m_table->registerClass<TableViewCell>(kPickerRowIdentifier);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    addSubview(m_table);
    m_empty = std::make_shared<Label>();
    m_empty->setText("No Items");
    m_empty->setTextColor(Color::colorWithWhite(0.55));
    m_empty->setTextAlignment(TextAlignment::Center);
    // The names don't change after construction, so this is decided once.
    m_empty->setHidden(!m_names.empty());
    addSubview(m_empty);
}

void PickerListView::layoutSubviews()
{
    View::layoutSubviews();
    const Rect area = bounds();
    const double top = Screen::mainScreen().safeAreaInsets().top;
    m_cancelButton->setFrame({ 8, top, 72, kBarHeight });
    // 88 is the button's 8 + 72 plus a gap of 8, and 176 takes the same off both sides to keep the
    // title centred: 320 wide gives 88 to 232, with its middle at 160.
    m_title->setFrame({ 88, top, std::max(0.0, area.width() - 176), kBarHeight });
    const double listTop = top + kBarHeight;
    const Rect list { 0, listTop, area.width(), std::max(0.0, area.height() - listTop) };
    m_table->setFrame(list);
    // Added after the table, the label lies over the top of the empty list.
    m_empty->setFrame({ 0, listTop, area.width(), 60 });
}

size_t PickerListView::numberOfRowsInSection(TableView&, size_t)
{
    return m_names.size();
}

std::shared_ptr<TableViewCell> PickerListView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath)
{
    std::shared_ptr<TableViewCell> cell = tableView.dequeueReusableCell(kPickerRowIdentifier, indexPath);
    // A reused cell may still carry another row's name, so the text is set each time.
    if (cell && indexPath.row() < m_names.size())
        cell->textLabel().setText(m_names[indexPath.row()]);
    return cell;
}

void PickerListView::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath)
{
    if (m_pick && indexPath.row() < m_names.size())
        m_pick(indexPath.row());
}

} // namespace ui
