/*
 * Builds four message cells on one pattern: the constructor makes the subviews once, fillWithData
 * casts the data to the cell's own type and puts its values into those views, and layoutSubviews
 * places them by hand inside the container. The overrides run the base class's version first and
 * then add their own work. Frames are chained, a view's place being computed from the frames set
 * before it, so the order of the lines in a layout matters. Texts are measured at layout time,
 * after their contents are set.
 */
#include "platform/im_chat/HVShareMessageCells.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVSDKResource.h"
#include "platform/im_chat/HVCustomMessageCellData.h"

#include "os/ui/AttributedString.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"

namespace {

std::shared_ptr<ui::Label> shareCardLabel(const ui::Font& font, const ui::Color& color)
{
    auto label = std::make_shared<ui::Label>();
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// The look of the trade and video cards; the two group cards take the theme's dark colour instead.
void makeDarkCard(ui::View& container, double alpha = 0.9)
{
    container.setBackgroundColor(ui::Color { 0, 0, 0, alpha });
    container.setCornerRadius(6);
}

// The size a view asks for within the given width. 1e6 stands for no limit, so a text measured
// without a width is not made to wrap; the callers that pass a width are those whose label may
// take several lines.
ui::Size shareCardFitted(const ui::View& view, double width = 1e6)
{
    return view.sizeThatFits({ width, 1e6 });
}

} // namespace

// The group-created marker.

HVGroupCreateCell::HVGroupCreateCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    // Called here and again after the base class's fill and layout, so that whatever visibility
    // those set, the four views end up hidden.
    hideSenderViews();
    container().setBackgroundColor(hv_themeDarkBgColor());
    container().setCornerRadius(6);
    m_titleLabel = shareCardLabel(ui::Font::systemFont(14, ui::FontWeight::Medium), hv_LightWhiteColor());
    m_titleLabel->setText("群聊创建成功!");
    container().addSubview(m_titleLabel);
    m_subTitleLabel = shareCardLabel(ui::Font::systemFont(10), hv_mediumWhiteColor());
    m_subTitleLabel->setText("快去分享群聊，让更多人加入你的群吧！");
    container().addSubview(m_subTitleLabel);
}

void HVGroupCreateCell::hideSenderViews()
{
    avatarView().setHidden(true);
    avatarBoxView().setHidden(true);
    nameLabel().setHidden(true);
    retryView().setHidden(true);
}

void HVGroupCreateCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    // Null for data of another type; that needs no check here, since the card's texts do not
    // depend on the data.
    m_cellData = std::dynamic_pointer_cast<HVGroupCreateCellData>(data);
    hideSenderViews();
}

void HVGroupCreateCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    hideSenderViews();
    const ui::Rect bounds = container().bounds();
    const ui::Size title = shareCardFitted(*m_titleLabel);
    // Centred by its measured width: in a container 200 wide starting at 0, a title 90 wide gets x
    // = 100 - 45 = 55.
    m_titleLabel->setFrame(ui::Rect(bounds.midX() - title.width / 2, 10, title.width, title.height));
    const ui::Size subtitle = shareCardFitted(*m_subTitleLabel);
    m_subTitleLabel->setFrame(
        ui::Rect(bounds.midX() - subtitle.width / 2, m_titleLabel->frame().maxY() + 10, subtitle.width, subtitle.height));
}

// The trade share.

HVIMTradeShareCell::HVIMTradeShareCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    makeDarkCard(container());
    m_titleLabel = shareCardLabel(ui::Font::systemFont(13), hv_LightWhiteColor());
    m_gameIconImageView = std::make_shared<ui::ImageView>();
    m_gameNameLabel = shareCardLabel(ui::Font::systemFont(12), hv_lightDarkTextColor());
    // Made without font or colour, because the attributed text set in fillWithData brings both for
    // each of its parts.
    m_priceLabel = std::make_shared<ui::Label>();
    m_line = std::make_shared<ui::View>();
    m_line->setBackgroundColor(ui::Color { 0.67, 0.67, 0.67, 1 });
    m_descLabel = shareCardLabel(ui::Font::systemFont(11), hv_mediumDarkTextColor());
    // No line limit, so a long description wraps; layoutSubviews measures it at the card's inner
    // width.
    m_descLabel->setNumberOfLines(0);
    // The element type is spelled out because labels, image views and plain views have different
    // pointer types, from which a bare braced list could not deduce one.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_titleLabel, m_gameIconImageView, m_gameNameLabel, m_priceLabel, m_line, m_descLabel })
        container().addSubview(view);
}

void HVIMTradeShareCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    // Data of another type gives null; the method then returns and the card's views keep what they
    // showed before.
    m_cellData = std::dynamic_pointer_cast<HVIMTradeShareCellData>(data);
    if (!m_cellData)
        return;
    m_titleLabel->setText(m_cellData->trade_title);
    ui::ImageLoader::shared().setImage(*m_gameIconImageView, m_cellData->game_icon,
        hv_imagePathForResource("gameIcon_hold"));
    m_gameNameLabel->setText(m_cellData->game_name);
    // Two runs in one label: a price of "88" shows as "￥88", the sign at size 10 and the digits at
    // 14. One label keeps them together however long the price is.
    ui::AttributedString sign("￥", ui::Color::redColor(), ui::Font::systemFont(10));
    sign.append(m_cellData->trade_price, ui::Color::redColor(), ui::Font::systemFont(14));
    m_priceLabel->setAttributedText(sign);
    m_descLabel->setText(m_cellData->share_desc);
    // Set on every fill, in both directions: a cell filled first without a description and then
    // with one must show the line and the text again.
    const bool described = !m_cellData->share_desc.empty();
    m_descLabel->setHidden(!described);
    m_line->setHidden(!described);
}

void HVIMTradeShareCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const double width = container().bounds().width();
    const ui::Size title = shareCardFitted(*m_titleLabel);
    // The title spans the card less 10 on each side and takes only its height from the measuring,
    // so a long title cannot run past the card's edge.
    m_titleLabel->setFrame(ui::Rect(10, 10, width - 20, title.height));
    // The anchor for the rest of the card. With a title 16 high it starts at y = 10 + 16 + 10 = 36
    // and ends at 86; the name then starts at 41, the price ends at 81 and the separator lies at
    // 96.
    const ui::Rect icon(10, m_titleLabel->frame().maxY() + 10, 50, 50);
    m_gameIconImageView->setFrame(icon);
    const ui::Size name = shareCardFitted(*m_gameNameLabel);
    // The text column runs from 10 right of the icon to 10 before the card's edge: on a card 240
    // wide, from x = 70 with a width of 240 - 10 - 70 = 160.
    m_gameNameLabel->setFrame(ui::Rect(icon.maxX() + 10, icon.minY() + 5, width - 10 - (icon.maxX() + 10), name.height));
    const ui::Size price = shareCardFitted(*m_priceLabel);
    // Placed from the bottom up, ending 5 above the icon's lower edge, so a change of the price's
    // font size moves its top and not its bottom.
    m_priceLabel->setFrame(
        ui::Rect(icon.maxX() + 10, icon.maxY() - 5 - price.height, width - 10 - (icon.maxX() + 10), price.height));
    // The description shows inside the card: a separator 10 below the icon
    // and the text under it, across the card less 10 on each side; the cell
    // data made the card taller by the text's height and this room.
    m_line->setFrame(ui::Rect(10, icon.maxY() + 10, width - 20, 0.33));
    // The measuring and the frame must use the same width: the height is right only for the width
    // the text was wrapped at.
    const double descWidth = width - 20;
    const ui::Size desc = shareCardFitted(*m_descLabel, descWidth);
    m_descLabel->setFrame(ui::Rect(10, m_line->frame().maxY() + 10, descWidth, desc.height));
}

// The moment video share.

HVMonmentVideoShareCell::HVMonmentVideoShareCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    makeDarkCard(container());
    m_gameIconImageView = std::make_shared<ui::ImageView>();
    m_gameIconImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_gameNameLabel = shareCardLabel(ui::Font::systemFont(10), hv_lightDarkTextColor());
    m_contentLabel = shareCardLabel(ui::Font::systemFont(12), hv_LightWhiteColor());
    m_contentLabel->setNumberOfLines(0);
    m_videoCoverImageView = std::make_shared<ui::ImageView>();
    // Filling keeps the cover's proportions and may make the picture larger than its frame, so the
    // clipping below is needed to cut off what sticks out.
    m_videoCoverImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_videoCoverImageView->setClipsToBounds(true);
    m_playImageView = std::make_shared<ui::ImageView>(hv_imagePathForResource("video_play"));
    m_playImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_publisherNameLabel = shareCardLabel(ui::Font::systemFont(10), hv_lightDarkTextColor());
    m_publisherAvatarImageView = std::make_shared<ui::ImageView>();
    m_publisherAvatarImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_publisherAvatarImageView->setClipsToBounds(true);
    // Half of the 12 point side that layoutSubviews gives the avatar, which makes it a circle; the
    // two numbers must change together.
    m_publisherAvatarImageView->setCornerRadius(6);
    m_byLabel = shareCardLabel(ui::Font::systemFont(10), hv_lightDarkTextColor());
    m_byLabel->setText("by");
    // The play mark is added after the cover so that it lies on top of it.
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_gameIconImageView, m_gameNameLabel,
             m_contentLabel, m_videoCoverImageView, m_playImageView, m_publisherNameLabel, m_publisherAvatarImageView,
             m_byLabel })
        container().addSubview(view);
}

void HVMonmentVideoShareCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    // As in the trade card, data of another type leaves the views as they were.
    m_cellData = std::dynamic_pointer_cast<HVMonmentVideoShareCellData>(data);
    if (!m_cellData)
        return;
    m_gameNameLabel->setText(m_cellData->game_name);
    m_contentLabel->setText(m_cellData->content);
    m_publisherNameLabel->setText(m_cellData->publisher_name);
    ui::ImageLoader& loader = ui::ImageLoader::shared();
    loader.setImage(*m_gameIconImageView, m_cellData->game_icon, hv_imagePathForResource("gameIcon_hold"));
    // The cover is loaded by its URL alone, while the icon and the avatar also get a bundled
    // image.
    loader.setImage(*m_videoCoverImageView, m_cellData->video_cover);
    loader.setImage(*m_publisherAvatarImageView, m_cellData->publisher_avatar,
        hv_imagePathForResource("hv_suspension_icon"));
}

void HVMonmentVideoShareCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    // The inner right edge. The upper part of the card is laid out downwards from the icon, the
    // publisher's row leftwards from this edge.
    const double right = container().bounds().width() - 10;
    const ui::Rect icon(10, 10, 16, 16);
    m_gameIconImageView->setFrame(icon);
    const ui::Size name = shareCardFitted(*m_gameNameLabel);
    // Centred on the icon's height and starting 4 after it: on a card 240 wide, x = 30 and the
    // width is 230 - 26 - 4 = 200.
    m_gameNameLabel->setFrame(ui::Rect(icon.maxX() + 4, icon.midY() - name.height / 2, right - icon.maxX() - 4, name.height));
    // Measured at the width the frame gets, since this text wraps and its height pushes down all
    // that follows.
    const ui::Size text = shareCardFitted(*m_contentLabel, right - icon.minX());
    m_contentLabel->setFrame(ui::Rect(icon.minX(), icon.maxY() + 8, right - icon.minX(), text.height));
    // With a text 30 high, the text runs from y = 34 to 64, the cover from 72 to 162, and the
    // publisher's row starts at 162 + 14 = 176. A different height here also changes the room the
    // whole card needs.
    const ui::Rect cover(icon.minX(), m_contentLabel->frame().maxY() + 8, right - icon.minX(), 90);
    m_videoCoverImageView->setFrame(cover);
    const ui::Size play = shareCardFitted(*m_playImageView);
    m_playImageView->setFrame(ui::Rect(cover.midX() - play.width / 2, cover.midY() - play.height / 2, play.width, play.height));
    const ui::Size publisher = shareCardFitted(*m_publisherNameLabel);
    // The row is built from right to left, so the name must be measured first. On a card 240 wide
    // with a name 60 wide, the name starts at 230 - 60 = 170, the avatar at 170 - 4 - 12 = 154,
    // and a "by" 12 wide at 154 - 4 - 12 = 138.
    const ui::Rect publisherFrame(right - publisher.width, cover.maxY() + 14, publisher.width, publisher.height);
    m_publisherNameLabel->setFrame(publisherFrame);
    const ui::Rect avatar(publisherFrame.minX() - 4 - 12, publisherFrame.midY() - 6, 12, 12);
    m_publisherAvatarImageView->setFrame(avatar);
    const ui::Size by = shareCardFitted(*m_byLabel);
    m_byLabel->setFrame(ui::Rect(avatar.minX() - 4 - by.width, publisherFrame.midY() - by.height / 2, by.width, by.height));
}

// The group share.

HVGroupShareCell::HVGroupShareCell(std::string reuseIdentifier)
    : MessageCell(std::move(reuseIdentifier))
{
    setupUI();
}

// Run once, from the constructor: it makes new views and adds them to the container.
void HVGroupShareCell::setupUI()
{
    container().setBackgroundColor(hv_themeDarkBgColor());
    container().setCornerRadius(6);
    m_memberCountLabel = shareCardLabel(ui::Font::systemFont(11), hv_mediumWhiteColor());
    // The members icon is put into this label as a template image, which takes the tint colour;
    // the same colour as the text makes both match.
    m_memberCountLabel->setTintColor(hv_mediumWhiteColor());
    m_tipsLabel = shareCardLabel(ui::Font::systemFont(11), hv_mediumWhiteColor());
    m_tipsLabel->setText("群推荐");
    m_shareGroupFaceImageView = std::make_shared<ui::ImageView>();
    // Half of the 50 point side set in layoutSubviews, so the picture is round.
    m_shareGroupFaceImageView->setCornerRadius(25);
    m_shareGroupFaceImageView->setClipsToBounds(true);
    m_shareGroupNameLabel = shareCardLabel(ui::Font::systemFont(13), hv_LightWhiteColor());
    m_shareGroupOwnerLabel = shareCardLabel(ui::Font::systemFont(11), hv_mediumWhiteColor());
    for (const auto& view : std::initializer_list<std::shared_ptr<ui::View>> { m_memberCountLabel, m_tipsLabel,
             m_shareGroupFaceImageView, m_shareGroupNameLabel, m_shareGroupOwnerLabel })
        container().addSubview(view);
}

void HVGroupShareCell::fillWithData(const std::shared_ptr<vendors::im::MessageCellData>& data)
{
    MessageCell::fillWithData(data);
    m_cellData = std::dynamic_pointer_cast<HVGroupShareCellData>(data);
    if (!m_cellData)
        return;
    ui::AttributedString count;
    // If the icon is missing or cannot be resized, the label holds the count alone.
    if (auto icon = hv_imagePathForResource("chat_group_members")) {
        auto resized = hv_imageResizeTo(*icon, { 11, 11 });
        if (resized)
            count.appendAttachment({ resized->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate),
                ui::Rect(0, -2, 11, 11) });
    }
    // The leading space keeps the number apart from the icon.
    count.append(" " + m_cellData->groupMemberCount, hv_mediumWhiteColor(), ui::Font::systemFont(11));
    m_memberCountLabel->setAttributedText(count);
    ui::ImageLoader::shared().setImage(*m_shareGroupFaceImageView, m_cellData->groupFaceURL);
    m_shareGroupNameLabel->setText(m_cellData->groupName);
    m_shareGroupOwnerLabel->setText("群主：" + m_cellData->groupOwner);
}

void HVGroupShareCell::layoutSubviews()
{
    MessageCell::layoutSubviews();
    const double width = container().bounds().width();
    const ui::Size count = shareCardFitted(*m_memberCountLabel);
    // Placed first, against the right edge, because both the tips line and the group picture take
    // their height from it. On a card 240 wide, a count 40 wide starts at 240 - 10 - 40 = 190.
    m_memberCountLabel->setFrame(ui::Rect(width - 10 - count.width, 10, count.width, count.height));
    const ui::Size tips = shareCardFitted(*m_tipsLabel);
    m_tipsLabel->setFrame(
        ui::Rect(10, m_memberCountLabel->frame().midY() - tips.height / 2, tips.width, tips.height));
    const ui::Rect face(10, m_memberCountLabel->frame().maxY() + 7, 50, 50);
    m_shareGroupFaceImageView->setFrame(face);
    const double textX = face.maxX() + 10;
    const ui::Size name = shareCardFitted(*m_shareGroupNameLabel);
    // The name ends at the picture's middle and the owner starts 8 below it. With a count 14 high
    // the picture runs from y = 31 to 81, so a name 16 high starts at 56 - 16 = 40 and the owner
    // at 64.
    m_shareGroupNameLabel->setFrame(ui::Rect(textX, face.midY() - name.height, width - 10 - textX, name.height));
    const ui::Size owner = shareCardFitted(*m_shareGroupOwnerLabel);
    m_shareGroupOwnerLabel->setFrame(
        ui::Rect(textX, m_shareGroupNameLabel->frame().maxY() + 8, width - 10 - textX, owner.height));
}
