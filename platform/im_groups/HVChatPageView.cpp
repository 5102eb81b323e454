#include "platform/im_groups/HVChatPageView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_groups/ConversationCell.h"
#include "platform/im_groups/ConversationListController.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGameGroup.h"
#include "platform/im_groups/HVGroupCreateView.h"
#include "platform/im_groups/HVGroupEnterView.h"
#include "platform/im_groups/HVGroupHelper.h"
#include "platform/im_groups/HVGroupSearchView.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "vendors/im/kit/ConversationCellData.h"
#include "vendors/im/kit/ImKitListenerRegistry.h"

#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"
#include "os/ui/Transition.h"

#include <nlohmann/json.hpp>

namespace {

using ListenerRegistry = vendors::im::ImKitListenerRegistry<ConversationListControllerListener>;

} // namespace

HVChatPageView::~HVChatPageView()
{
    ListenerRegistry::shared().removeListener(this);
}

void HVChatPageView::pageDidLoad()
{
    HVMainSubPageBaseView::pageDidLoad();
    // The registry holds the page weakly: it leaves by itself when the page
    // goes, and the destructor takes the entry out at once.
    ListenerRegistry::shared().addListener(std::dynamic_pointer_cast<HVChatPageView>(shared_from_this()));
    setupUI();
    setupConversationListUI();
}

std::shared_ptr<ui::Button> HVChatPageView::makeHeaderButton(const char* image, const char* identifier)
{
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, dp(kButtonSide), dp(kButtonSide)));
    button->setBackgroundColor(hv_themeDarkBgColor());
    button->setCornerRadius(dp(kButtonCornerRadius));
    button->setClipsToBounds(true);
    if (auto picture = hv_imagePathForResource(image))
        button->setImage(*picture);
    button->setAccessibilityIdentifier(identifier);
    addSubview(button);
    return button;
}

void HVChatPageView::setupUI()
{
    // The page owns its buttons, so it is alive while they are tapped.
    m_searchButton = makeHeaderButton("chat_search", "chatPage.search");
    m_searchButton->addTouchUpInsideAction([this](ui::Button&) { searchButtonEvent(); });
    m_createButton = makeHeaderButton("chat_create", "chatPage.create");
    m_createButton->addTouchUpInsideAction([this](ui::Button&) { createButtonEvent(); });

    m_titleLabel = std::make_shared<ui::Label>();
    m_titleLabel->setFont(hv_heavyFontOfSize(15));
    m_titleLabel->setTextColor(hv_themeColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setText("群聊列表");
    addSubview(m_titleLabel);
}

void HVChatPageView::setupConversationListUI()
{
    // The list's controller is not made a child view controller: the page
    // only shows its view. The view layer never holds back touches for a
    // table's content, so the table needs no setting for that.
    m_conv = std::make_shared<ConversationListController>();
    addSubview(m_conv->view());
    setNeedsLayout();
}

void HVChatPageView::layoutSubviews()
{
    HVMainSubPageBaseView::layoutSubviews();
    const ui::Rect area = bounds();
    const double side = dp(kButtonSide);
    if (m_searchButton) {
        m_searchButton->setFrame({ dp(kButtonMargin), dp(kButtonTop), side, side });
        // The right margin is the left one's negative constant rounded up:
        // one point less whenever the scaled margin is not whole.
        m_createButton->setFrame({ area.width() + dp(-kButtonMargin) - side, dp(kButtonTop), side, side });
        const ui::Size title = m_titleLabel->sizeThatFits({ 0, 0 });
        m_titleLabel->setFrame({ (area.width() - title.width) / 2, m_searchButton->frame().midY() - title.height / 2,
            title.width, title.height });
    }
    if (m_conv)
        m_conv->view()->setFrame({ 0, dp(kListTop), area.width(), area.height() - dp(kListTop) });
}

void HVChatPageView::showOverPage(const std::shared_ptr<ui::View>& page)
{
    addSubview(page);
    bringSubviewToFront(page.get());
    ui::beginTransition(*this, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kFadeSeconds });
}

void HVChatPageView::searchButtonEvent()
{
    showOverPage(std::make_shared<HVGroupSearchView>(bounds()));
}

void HVChatPageView::createButtonEvent()
{
    showOverPage(std::make_shared<HVGroupCreateView>(bounds()));
}

void HVChatPageView::conversationListControllerDidSelectConversation(ConversationListController&,
    ConversationCell& cell)
{
    const std::shared_ptr<vendors::im::ConversationCellData>& row = cell.convData();
    // The unjoined game-group row opens nothing; its join button does.
    if (!row || row->isUnJoined())
        return;
    auto chat = HVGameChatView::create(bounds());
    chat->setConversationData(row);
    showOverPage(chat);
}

void HVChatPageView::conversationListControllerDidJoinConversation(ConversationListController&,
    ConversationCell& cell)
{
    const std::shared_ptr<vendors::im::ConversationCellData>& row = cell.convData();
    if (!row || !HVGroupHelper::checkBindPhone(HVGroupHelper::kJoinPhoneMessage))
        return;
    const std::string groupId = row->groupID;
    if (hv_isGroupOfGame(groupId, HVConfigure::gameId().value_or(""))) {
        // The card comes in without a fade; it loads the group and joins.
        auto card = std::make_shared<HVGroupEnterView>(bounds());
        addSubview(card);
        card->setGroupId(groupId);
        return;
    }
    HVRouteHelper::jumpRouteCoulmn(HVRouteHelper::kColumnGroup, HVRouteHelper::gameBoxScreen("joinGroup"),
        nlohmann::ordered_json { { "groupId", groupId } }, HVGameBoxLogin::Needed);
}
