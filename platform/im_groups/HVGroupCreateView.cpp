/*
 * Builds the form for a new group chat and carries a tap on "创建" through to the open chat. The
 * text handlers refresh the counters and the button, and createGroupEvent sends the fields with
 * the chosen avatar encoded as text. A reply with a GroupId leads after a delay to groupCreated,
 * which binds the game if wanted and stores a creation message, and then to openChat, which
 * replaces this page. m_creating and m_created block a second request; m_selectedAvatar ties the
 * strip to the picture that is sent.
 */
#include "platform/im_groups/HVGroupCreateView.h"

#include "platform/core/HVButtonWebView.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVModelMapper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVTextView.h"
#include "platform/core/HVUnicode.h"
#include "platform/core/HVUserInfo.h"
#include "platform/im_chat/CustomMessageEnvelope.h"
#include "platform/im_groups/HVGameChatView.h"
#include "platform/im_groups/HVGroupHelper.h"

#include "vendors/im/kit/ConversationCellData.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/Label.h"
#include "os/ui/PhotoAlbum.h"
#include "os/ui/ScrollView.h"
#include "os/ui/Switch.h"
#include "os/ui/Transition.h"
#include "os/ui/VisualEffectView.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

// Design points, scaled with dp() where they are used. Captions start 10 points further in than
// the fields below them.
constexpr double kGroupCreateSide = 30;
constexpr double kGroupCreateLabelLeft = 40;
constexpr double kGroupCreateBodyTop = 60;
constexpr size_t kGroupCreateBase64Line = 64;
constexpr const char* kGroupCreateJpegPrefix = "data:image/jpeg;base64,";

// Length in UTF-16 units, used for the counters and the limits alike so that they agree; an emoji
// outside the basic plane counts as 2.
size_t groupCreateLength(const std::string& text)
{
    return hvUtf16(text).size();
}

ui::Color groupCreateWhite(double alpha)
{
    return ui::Color { 1, 1, 1, alpha };
}

} // namespace

// An insert that would take the text past kMaxLength is dropped whole, not cut to fit. The check
// applies only when the field already holds text.
void HVGroupNameTextField::insertText(const std::string& utf8)
{
    if (!text().empty() && groupCreateLength(text()) + groupCreateLength(utf8) > kMaxLength)
        return;
    ui::TextField::insertText(utf8);
}

// The order matters for stacking: the bar is built first, the form's views are added after it.
HVGroupCreateView::HVGroupCreateView(const ui::Rect& frame)
    : ui::View(frame)
{
    setuNavigationBar();
    setupUI();
}

// Filled on first use, then reused, so indices stay valid for the page's life. Resource numbers
// start at 1 and indices at 0: index 0 is "chat_group_avatar_1". An entry may hold a null image,
// which createGroupEvent checks for.
const std::vector<std::shared_ptr<HVGroupCreateAvatar>>& HVGroupCreateView::avatars()
{
    if (m_avatars.empty()) {
        for (size_t number = 1; number <= kAvatarCount; ++number)
            m_avatars.push_back(HVGroupCreateAvatar::initWithImage(
                hv_imagePathForResource("chat_group_avatar_" + std::to_string(number))));
    }
    return m_avatars;
}

void HVGroupCreateView::setuNavigationBar()
{
    m_bar = HVLevelPageBar::build(*this, "创建群聊", "createBackButton", [this] { backEvent(); });
    m_bar.titleLabel->setFont(hv_heavyFontOfSize(13));
    m_helpButton = std::make_shared<ui::Button>();
    // Without the picture the button is still built and works, only without an image.
    if (auto help = hv_imagePathForResource("chat_nav_help"))
        m_helpButton->setImage(*help);
    m_helpButton->setAccessibilityIdentifier("createHelpButton");
    m_helpButton->addTouchUpInsideAction([this](ui::Button&) { helpButtonEvent(); });
    m_bar.barView->addSubview(m_helpButton);
}

// Adds the label to the scroll view, so m_scrollView must exist before the first call. The frame
// is left to layoutSubviews.
std::shared_ptr<ui::Label> HVGroupCreateView::addCaption(const std::string& text, double size, double alpha)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(hv_regularFontOfSize(size));
    label->setTextColor(groupCreateWhite(alpha));
    m_scrollView->addSubview(label);
    return label;
}

void HVGroupCreateView::setupUI()
{
    m_scrollView = std::make_shared<ui::ScrollView>();
    addSubview(m_scrollView);
    m_avatarLabel = addCaption("群头像", 13, 0.9);

    ui::CollectionViewFlowLayout layout;
    layout.scrollDirection = ui::ScrollDirection::Horizontal;
    layout.minimumLineSpacing = dp(10);
    layout.minimumInteritemSpacing = 0;
    m_collectionView = std::make_shared<ui::CollectionView>(ui::Rect(), layout);
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setBackgroundColor(ui::Color::clearColor());
    m_collectionView->registerClass<HVGroupCreateAvatarCell>(HVGroupCreateAvatarCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);
    m_scrollView->addSubview(m_collectionView);

    m_nameLabel = addCaption("群聊名称", 13, 0.9);
    m_nameTextField = std::make_shared<HVGroupNameTextField>();
    m_nameTextField->setBackgroundColor(hv_themeDarkBgColor());
    m_nameTextField->setCornerRadius(dp(8));
    m_nameTextField->setTintColor(hv_themeColor());
    m_nameTextField->setFont(hv_regularFontOfSize(13));
    m_nameTextField->setTextColor(groupCreateWhite(0.9));
    m_nameTextField->setAttributedPlaceholder(ui::AttributedString("填写群聊名称", groupCreateWhite(0.6), hv_regularFontOfSize(13)));
    // An empty view as wide as the wanted margin keeps the text 10 points off the field's left
    // edge.
    m_nameTextField->setLeftView(std::make_shared<ui::View>(ui::Rect(0, 0, dp(10), dp(44))));
    m_nameTextField->setLeftViewMode(ui::TextFieldViewMode::Always);
    auto counterBox = std::make_shared<ui::View>(ui::Rect(0, 0, dp(40), dp(44)));
    m_nameCountLabel = std::make_shared<ui::Label>(ui::Rect(0, 0, dp(40), dp(44)));
    m_nameCountLabel->setText("0/10");
    m_nameCountLabel->setFont(hv_regularFontOfSize(11));
    m_nameCountLabel->setTextColor(groupCreateWhite(0.6));
    m_nameCountLabel->setTextAlignment(ui::TextAlignment::Center);
    counterBox->addSubview(m_nameCountLabel);
    // The counter sits in the field's right view, which keeps it beside the text instead of over
    // it.
    m_nameTextField->setRightView(counterBox);
    m_nameTextField->setRightViewMode(ui::TextFieldViewMode::Always);
    m_nameTextField->setTextDidChangeHandler([this](ui::TextField&) { textFieldDidEditingChanged(); });
    m_scrollView->addSubview(m_nameTextField);

    m_introductionLabel = addCaption("群简介", 13, 0.9);
    m_introductionTextView = std::make_shared<HVTextView>();
    m_introductionTextView->setBackgroundColor(hv_themeDarkBgColor());
    m_introductionTextView->setCornerRadius(dp(8));
    m_introductionTextView->setPlaceholder("填写群简介");
    m_introductionTextView->setPlaceholderColor(groupCreateWhite(0.6));
    m_introductionTextView->setFont(hv_regularFontOfSize(13));
    m_introductionTextView->setTextColor(groupCreateWhite(0.9));
    m_introductionTextView->setMaxLength(kIntroductionMaxLength);
    m_introductionTextView->setTextContainerInset({ 8, 8, 8, 8 });
    // The block uses the count label and the create button, both made further down, so nothing may
    // change this text before setupUI has finished.
    m_introductionTextView->setTextDidChangeHandlerBlock([this](HVTextView& view) {
        m_introductionCountLabel->setText(std::to_string(groupCreateLength(view.text())) + "/30");
        updateCreateButton();
    });
    m_introductionCountLabel = std::make_shared<ui::Label>();
    m_introductionCountLabel->setText("0/30");
    m_introductionCountLabel->setFont(hv_regularFontOfSize(11));
    m_introductionCountLabel->setTextColor(groupCreateWhite(0.6));
    m_introductionCountLabel->setTextAlignment(ui::TextAlignment::Center);
    // A child of the text view, so its frame is in the text view's coordinates.
    m_introductionTextView->addSubview(m_introductionCountLabel);
    m_scrollView->addSubview(m_introductionTextView);

    m_bindLabel = addCaption("绑定当前游戏", 13, 0.9);
    m_bindTipLabel = addCaption("绑定后其他游戏内不显示此群聊", 11, 0.6);
    m_bindSwitch = std::make_shared<ui::Switch>();
    m_bindSwitch->setOnTintColor(hv_themeColor());
    // On from the start: a new group is bound to the current game unless the player turns this
    // off.
    m_bindSwitch->setOn(true);
    m_scrollView->addSubview(m_bindSwitch);

    m_createButton = std::make_shared<ui::Button>();
    m_createButton->setTitle("创建", ui::ControlState::Normal);
    m_createButton->setTitle("创建", ui::ControlState::Disabled);
    m_createButton->setTitleFont(hv_mediumFontOfSize(15));
    m_createButton->setCornerRadius(dp(8));
    m_createButton->setClipsToBounds(true);
    m_createButton->setBackgroundImage(*ui::Image::imageWithColor(hv_themeColor(), { 1, 1 }), ui::ControlState::Normal);
    m_createButton->setBackgroundImage(
        *ui::Image::imageWithColor(ui::Color::darkGrayColor(), { 1, 1 }), ui::ControlState::Disabled);
    // Both texts start empty, so the button stays off until updateCreateButton finds them long
    // enough.
    m_createButton->setEnabled(false);
    m_createButton->addTouchUpInsideAction([this](ui::Button&) { createGroupEvent(); });
    // Added to the page and not to the scroll view, so it stays in place while the form scrolls.
    addSubview(m_createButton);
}

// Stacks the form downwards, each frame starting from the bottom of the one before, so the order
// of the steps must be kept.
void HVGroupCreateView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    m_bar.layout(*this);
    const ui::Size help = m_helpButton->sizeThatFits({ 0, 0 });
    m_helpButton->setFrame({ width - dp(20) - help.width, (m_bar.barView->bounds().height() - help.height) / 2,
        help.width, help.height });
    // Leaves 60 points above and 60 below. At a height of 400 the scroll view runs from 60 to 340
    // and the create button from 350 to 390. The maximum keeps a page lower than 120 from getting
    // a negative height.
    m_scrollView->setFrame({ 0, dp(kGroupCreateBodyTop), width, std::max(0.0, height - dp(120)) });

    auto place = [](ui::Label& label, double x, double y) {
        const ui::Size size = label.sizeThatFits({ 0, 0 });
        label.setFrame({ x, y, size.width, size.height });
    };
    const double fieldWidth = width - 2 * dp(kGroupCreateSide);
    place(*m_avatarLabel, dp(kGroupCreateLabelLeft), dp(20));
    // Four circles and the three 10-point gaps between them fill the row: with a page 360 wide and
    // dp(1) = 1, fieldWidth is 300 and a side is (300 - 30) / 4 = 67.5.
    const double side = std::max(0.0, (fieldWidth - dp(30)) / 4);
    m_collectionView->setFrame({ dp(kGroupCreateSide), m_avatarLabel->frame().maxY() + dp(10), fieldWidth, side });
    place(*m_nameLabel, dp(kGroupCreateLabelLeft), m_collectionView->frame().maxY() + dp(20));
    m_nameTextField->setFrame({ dp(kGroupCreateSide), m_nameLabel->frame().maxY() + dp(10), fieldWidth, dp(44) });
    place(*m_introductionLabel, dp(kGroupCreateLabelLeft), m_nameTextField->frame().maxY() + dp(20));
    m_introductionTextView->setFrame(
        { dp(kGroupCreateSide), m_introductionLabel->frame().maxY() + dp(10), fieldWidth, dp(82) });
    // Ends 10 points before the right edge and 10 above the bottom: 38 + 34 = 72 of the 82.
    m_introductionCountLabel->setFrame({ fieldWidth - dp(50), dp(82) - dp(44), dp(40), dp(34) });
    place(*m_bindLabel, dp(kGroupCreateLabelLeft), m_introductionTextView->frame().maxY() + dp(20));
    place(*m_bindTipLabel, dp(kGroupCreateLabelLeft), m_bindLabel->frame().maxY() + dp(8));
    // The 81 is the switch's width of 51 plus the 30-point side margin.
    m_bindSwitch->setFrame({ width - dp(81), m_bindLabel->frame().minY() + dp(3), dp(51), dp(31) });
    // The last caption's bottom decides how far the form scrolls, so this follows all the placing
    // above.
    m_scrollView->setContentSize({ width, m_bindTipLabel->frame().maxY() + dp(20) });
    m_createButton->setFrame({ dp(kGroupCreateSide), height - dp(50), fieldWidth, dp(40) });
}

size_t HVGroupCreateView::numberOfItemsInSection(ui::CollectionView&, size_t)
{
    return avatars().size();
}

std::shared_ptr<ui::CollectionViewCell> HVGroupCreateView::cellForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<HVGroupCreateAvatarCell>(
        collectionView.dequeueReusableCell(HVGroupCreateAvatarCell::kReuseIdentifier, indexPath));
    if (!cell || indexPath.item >= avatars().size())
        return cell;
    cell->setupCellData(*avatars()[indexPath.item]);
    // Set on every fill, because a reused cell may still carry the ring of another avatar.
    cell->setSelected(indexPath.item == m_selectedAvatar);
    return cell;
}

// Stores the choice and reloads; cellForItemAtIndexPath then draws the ring on the new avatar and
// takes it off the old one, so m_selectedAvatar remains the single record of the selection.
void HVGroupCreateView::didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath)
{
    if (indexPath.item >= avatars().size())
        return;
    m_selectedAvatar = indexPath.item;
    collectionView.reloadData();
}

// Square with the strip's height, which the round cell needs and which makes four fit, since
// layoutSubviews derives that height from the row's width.
std::optional<ui::Size> HVGroupCreateView::sizeForItemAtIndexPath(ui::CollectionView& collectionView,
    const ui::IndexPath&)
{
    const double side = collectionView.bounds().height();
    return ui::Size { side, side };
}

// Name and introduction both have to reach kMinLength; one long text does not make up for a short
// one.
bool HVGroupCreateView::canCommit() const
{
    return groupCreateLength(m_nameTextField->text()) >= kMinLength
        && groupCreateLength(m_introductionTextView->text()) >= kMinLength;
}

// Has to be called after each change of the texts, m_creating or m_created, since the button does
// not follow them by itself.
void HVGroupCreateView::updateCreateButton()
{
    m_createButton->setEnabled(!m_creating && !m_created && canCommit());
}

void HVGroupCreateView::textFieldDidEditingChanged()
{
    m_nameCountLabel->setText(std::to_string(groupCreateLength(m_nameTextField->text())) + "/10");
    updateCreateButton();
}

bool HVGroupCreateView::checkBindPhone() const
{
    return HVGroupHelper::checkBindPhone(HVGroupHelper::kCreatePhoneMessage);
}

// Encodes the picture as a JPEG data URI with its base64 text in lines of 64 characters, each
// ended by CR LF, the last one too. For 60 bytes of JPEG the base64 has 80 characters, which gives
// the prefix and 64 characters on one line and 16 on the next. Empty means that the picture could
// not be encoded.
std::string HVGroupCreateView::avatarFileValue(const ui::Image& image)
{
    const std::vector<uint8_t> jpeg = ui::imageJPEGRepresentation(image, 1.0);
    if (jpeg.empty())
        return {};
    const std::string base64 = foundation::base64Encode(jpeg.data(), jpeg.size());
    std::string lines = kGroupCreateJpegPrefix;
    for (size_t at = 0; at < base64.size(); at += kGroupCreateBase64Line)
        lines += base64.substr(at, kGroupCreateBase64Line) + "\r\n";
    return lines;
}

// Sends the form once. The text lengths are not checked here: the button that calls this is
// enabled only while canCommit holds, so another caller would have to check them first.
void HVGroupCreateView::createGroupEvent()
{
    // The phone check comes last, so a tap during or after a request does not start it.
    if (m_creating || m_created || !checkBindPhone())
        return;
    // An index outside the list falls back to the first avatar.
    const auto& avatar = avatars()[m_selectedAvatar < avatars().size() ? m_selectedAvatar : 0];
    const std::string file = avatar->image ? avatarFileValue(*avatar->image) : std::string();
    // Covers a missing picture as well as a failed encoding. It returns before m_creating is set,
    // so the player can choose another avatar and try again.
    if (file.empty()) {
        HVProgressHUD::hv_showWarn("无法处理图片数据！", nullptr);
        return;
    }
    const auto& user = HVGlobal::global().userInfo();
    const HVParameters parameters = { { "file", file }, { "userId", user ? user->userId : std::string() },
        { "gameId", HVConfigure::gameId().value_or("") }, { "name", m_nameTextField->text() },
        { "introduction", m_introductionTextView->text() } };
    // Set before the request starts, so a second tap cannot create a second group.
    m_creating = true;
    updateCreateButton();
    // Both callbacks own the page, which keeps its members valid even if the player leaves before
    // the answer.
    auto page = std::static_pointer_cast<HVGroupCreateView>(shared_from_this());
    (void)HVNetworkHelper::requestGroupCreateWithParameters(parameters,
        [page](bool success, int, const std::string& msg, const nlohmann::json&, const nlohmann::json& data) {
            page->m_creating = false;
            // Success without a GroupId is treated as a failure, as there would be no chat to
            // open; the form is enabled again with its texts kept.
            if (!success || !data.is_object() || !data.contains("GroupId")) {
                page->updateCreateButton();
                return;
            }
            // Stays set for the rest of the page's life, so the button remains off through the
            // delay and the steps after it.
            page->m_created = true;
            page->updateCreateButton();
            HVProgressHUD::hv_showSuccess(msg, nullptr);
            // Turned into text here because the steps that follow take the id as a string.
            const std::string groupId = hv_descriptionOf(data["GroupId"]);
            hv_dispatchAfterSeconds(kChatDelaySeconds, [page, groupId] { page->groupCreated(groupId); });
        },
        [page](const HVError&) {
            page->m_creating = false;
            page->updateCreateButton();
        });
}

void HVGroupCreateView::groupCreated(const std::string& groupId)
{
    // Nothing waits for the binding's outcome; the chat opens regardless.
    if (m_bindSwitch->isOn())
        HVGroupHelper::updateGroupBindGame(HVConfigure::gameId(), groupId, nullptr);
    const auto& user = HVGlobal::global().userInfo();
    // Weak, so the pending store does not keep a closed page alive; if the page is gone by then,
    // no chat opens.
    std::weak_ptr<ui::View> weakPage = weak_from_this();
    hvInsertGroupCreateMessage(groupId, user ? user->userId : std::string(), [weakPage, groupId](bool stored) {
        auto page = std::static_pointer_cast<HVGroupCreateView>(weakPage.lock());
        if (stored && page)
            page->openChat(groupId);
    });
}

// Puts the chat into this page's superview, on top of the page, and removes the page afterwards.
// Needs the page to be on screen still: without a superview there is no place for the chat and
// nothing happens.
void HVGroupCreateView::openChat(const std::string& groupId)
{
    ui::View* host = superview();
    if (!host)
        return;
    auto chat = HVGameChatView::create(host->bounds());
    auto conversation = std::make_shared<vendors::im::ConversationCellData>();
    // The conversation id is the group id with a prefix: group "42" becomes "group_42", while
    // groupID keeps "42".
    conversation->conversationID = "group_" + groupId;
    conversation->groupID = groupId;
    chat->setConversationData(conversation);
    host->addSubview(chat);
    host->bringSubviewToFront(chat.get());
    ui::beginTransition(*host, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kFadeSeconds });
    auto page = std::static_pointer_cast<HVGroupCreateView>(shared_from_this());
    // The page stays beneath the chat until the delay has passed, so that the fade does not
    // uncover what lies behind it. The block owns the page until then.
    hv_dispatchAfterSeconds(kRemoveDelaySeconds, [page] { page->removeFromSuperview(); });
}

// The help page is a child of this page and covers its bounds, so the form beneath keeps its
// state.
void HVGroupCreateView::helpButtonEvent()
{
    auto help = HVButtonWebView::initWithURL(HVNetworkHelper::groupCreateRuleUrl(), bounds());
    help->setTitle("群聊创建说明");
    addSubview(help);
    ui::beginTransition(*this, { ui::TransitionType::Fade, ui::TransitionEdge::FromRight, kFadeSeconds });
}

void HVGroupCreateView::backEvent()
{
    hv_fadeOutLevelPage(*this, kFadeSeconds);
}
