/*
 * Shows a shared list of account names as rows and reports choices and closing to a weakly held
 * delegate. The constructor builds the subviews through their getters, and the layout then places
 * them. Each row gets a block that removes its entry from the shared list and reloads the rows. A
 * choice hides the menu before the name is handed over, so the delegate hears of the closing
 * first.
 */
#include "platform/login/HVPasswordMenuView.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"
#include "platform/login/HVPasswordMenuCell.h"

HVPasswordMenuView::HVPasswordMenuView()
    : HVPasswordMenuView(ui::Rect())
{
}

// The getters are called for their side effect: each creates its view and adds it as a subview.
// layoutSubviews uses the members directly and relies on them being set here.
HVPasswordMenuView::HVPasswordMenuView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::colorWithWhite(0, 0.8));
    titleLabel();
    closeButton();
    collectionView();
}

void HVPasswordMenuView::setAccounts(std::shared_ptr<std::vector<std::string>> accounts)
{
    // A null list is replaced by an empty one, because the row methods dereference m_accounts
    // without a check.
    m_accounts = accounts ? std::move(accounts) : std::make_shared<std::vector<std::string>>();
    collectionView()->reloadData();
}

const std::shared_ptr<ui::Label>& HVPasswordMenuView::titleLabel()
{
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<ui::Label>();
        m_titleLabel->setText("选择用以下账号登录");
        m_titleLabel->setFont(hv_regularFontOfSize(16));
        m_titleLabel->setTextColor(ui::Color::colorWithWhite(1, 0.7));
        addSubview(m_titleLabel);
    }
    return m_titleLabel;
}

const std::shared_ptr<ui::Button>& HVPasswordMenuView::closeButton()
{
    if (!m_closeButton) {
        m_closeButton = std::make_shared<ui::Button>();
        if (auto arrow = hv_imagePathForResource("arrow_up")) {
            const ui::Size size = arrow->size();
            // The arrow is drawn at half its size, so an image of 40 by 40 becomes 20 by 20.
            // Template rendering lets the tint below colour it.
            if (auto half = hv_imageResizeTo(*arrow, ui::Size(size.width / 2, size.height / 2)))
                m_closeButton->setImage(*half->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
        }
        m_closeButton->setTintColor(ui::Color::colorWithWhite(1, 0.5));
        m_closeButton->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
        m_closeButton->addTouchUpInsideAction([this](ui::Button&) { hide(); });
        addSubview(m_closeButton);
    }
    return m_closeButton;
}

const std::shared_ptr<ui::CollectionView>& HVPasswordMenuView::collectionView()
{
    if (!m_collectionView) {
        ui::CollectionViewFlowLayout layout;
        layout.minimumLineSpacing = dp(10);
        layout.minimumInteritemSpacing = 0;
        layout.sectionInset = ui::EdgeInsets { dp(10), dp(10), dp(10), dp(10) };
        // The row width is worked out once, when the list is created; later layout passes change
        // only the frame of the list.
        layout.itemSize = ui::Size(HVInterfaceHelper::hv_interfaceWidth() - dp(120), dp(50));
        m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
        m_collectionView->setBackgroundColor(ui::Color::clearColor());
        m_collectionView->registerClass<HVPasswordMenuCell>(HVPasswordMenuCell::kReuseIdentifier);
        m_collectionView->setDataSource(this);
        m_collectionView->setDelegate(this);
        addSubview(m_collectionView);
    }
    return m_collectionView;
}

void HVPasswordMenuView::layoutSubviews()
{
    const ui::Size size = bounds().size;
    hv_addRoundedCorners(*this, ui::kRectCornerAll, ui::Size(dp(8), dp(8)));
    // The frost is made anew for the current bounds at every pass.
    if (m_effectView)
        m_effectView->removeFromSuperview();
    m_effectView = std::make_shared<ui::VisualEffectView>(ui::BlurEffectStyle::SystemUltraThinMaterialLight, bounds());
    // Index 0 puts the blur behind the title, the arrow and the rows, which would otherwise be
    // covered.
    insertSubview(m_effectView, 0);

    m_closeButton->setFrame(ui::Rect(size.width - dp(60), dp(10), dp(50), dp(50)));
    // The title ends where the arrow begins: at a width of 300 and a scale of 1 it runs from 10 to
    // 240, and the arrow starts at 300 - 60 = 240.
    m_titleLabel->setFrame(ui::Rect(dp(10), dp(10), size.width - dp(10) - dp(50) - dp(10), dp(50)));
    m_collectionView->setFrame(ui::Rect(0, dp(60), size.width, size.height - dp(60)));
}

void HVPasswordMenuView::hide()
{
    setHidden(true);
    if (auto delegate = m_delegate.lock())
        delegate->passwordMenuViewDidClose(*this);
}

size_t HVPasswordMenuView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return m_accounts->size();
}

std::shared_ptr<ui::CollectionViewCell> HVPasswordMenuView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVPasswordMenuCell>(
        collectionView.dequeueReusableCell(HVPasswordMenuCell::kReuseIdentifier, indexPath));
    const size_t index = indexPath.item;
    cell->textLabel()->setText(index < m_accounts->size() ? (*m_accounts)[index] : std::string());
    // The cell sizes its label from the text, so a reused cell must be laid out again after the
    // change.
    cell->setNeedsLayout();
    // The block keeps the row's index, which holds only until the list changes; removeAccountAt
    // therefore reloads. With a, b, c, deleting index 0 moves b from 1 to 0, and the reload gives
    // its row a block with 0.
    cell->setDeleteBlock([this, index] { removeAccountAt(index); });
    return cell;
}

void HVPasswordMenuView::removeAccountAt(size_t index)
{
    if (index < m_accounts->size())
        m_accounts->erase(m_accounts->begin() + static_cast<std::ptrdiff_t>(index));
    m_collectionView->reloadData();
}

void HVPasswordMenuView::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= m_accounts->size())
        return;
    // The name is copied before hide(), which calls the delegate; the delegate shares the list and
    // may change it there, so a reference into it might not survive.
    const std::string account = (*m_accounts)[indexPath.item];
    hide();
    if (auto delegate = m_delegate.lock())
        delegate->passwordMenuViewDidSelectedAccount(*this, account);
}
