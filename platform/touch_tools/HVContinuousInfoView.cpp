#include "platform/touch_tools/HVContinuousInfoView.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVPlayerViewController.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/core/HVTouchDownButton.h"
#include "platform/usercenter/HVUserController.h"

#include "os/ui/Button.h"
#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/media/Player.h"

namespace {

constexpr const char* kInfoSectionTitle = "连点器教学视频";

std::shared_ptr<ui::View> infoSectionMark()
{
    auto mark = std::make_shared<ui::View>();
    mark->setBackgroundColor(hv_themeColor());
    mark->setCornerRadius(dp(2));
    return mark;
}

std::shared_ptr<ui::Label> infoLabel(const std::string& text, const ui::Font& font, const ui::Color& color, int lines)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setNumberOfLines(lines);
    return label;
}

} // namespace

HVContinuousInfoView::HVContinuousInfoView()
{
    const ui::Color titleColor = ui::Color::colorWithWhite(1, 0.7);
    m_firstMark = infoSectionMark();
    m_firstTitle = infoLabel(kInfoSectionTitle, hv_regularFontOfSize(15), titleColor, 1);
    m_coverView = std::make_shared<ui::ImageView>();
    m_coverView->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_coverView->setClipsToBounds(true);
    m_coverView->setCornerRadius(dp(8));
    const auto& config = HVTouchGlobalConfig::shared().config();
    if (config && config->video && !config->video->cover.empty())
        ui::ImageLoader::shared().setImage(*m_coverView, config->video->cover);

    auto play = std::make_shared<HVTouchDownButton>();
    if (auto image = hv_imagePathForResource("video_play"))
        play->setImage(*hv_imageResizeTo(*image, { dp(22), dp(22) }));
    play->touchDown = [this] { playButtonEvent(); };
    m_playButton = play;

    m_videoTitle = infoLabel("连点器教学视频(录制+连点)", hv_mediumFontOfSize(14), ui::Color::colorWithWhite(1, 0.9), 1);
    m_videoSubtitle = infoLabel("官方连点器功能教学，助您轻松上手。PS：新增录制功能教学。", hv_regularFontOfSize(11),
        hv_mediumWhiteColor(), 2);
    m_secondMark = infoSectionMark();
    m_secondTitle = infoLabel(kInfoSectionTitle, hv_regularFontOfSize(15), titleColor, 1);
    m_instructions = infoLabel(
        "1.连点器是用于游戏中避免用户进行重复性操作，可在简单设置后实现自动循环点击的功能。\n"
        "2.可自由新增、删除、排序触点，同时可自由设置每个触点的点击次数、点击时长、点击间隔、总循环次数等参数。",
        hv_regularFontOfSize(11), hv_mediumWhiteColor(), 0);
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>> { m_firstMark,
             m_firstTitle, m_coverView, m_playButton, m_videoTitle, m_videoSubtitle, m_secondMark, m_secondTitle,
             m_instructions })
        addSubview(view);
}

void HVContinuousInfoView::layoutSubviews()
{
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const ui::Size mark { dp(4), dp(20) };
    m_firstMark->setFrame({ 0, 0, mark.width, mark.height });
    const ui::Size first = m_firstTitle->sizeThatFits({ width, mark.height });
    m_firstTitle->setFrame({ mark.width + dp(8), (mark.height - first.height) / 2, first.width, first.height });

    const ui::Rect cover { 0, mark.height + dp(16), dp(112), dp(63) };
    m_coverView->setFrame(cover);
    m_playButton->setFrame({ cover.origin.x + (cover.size.width - dp(40)) / 2,
        cover.origin.y + (cover.size.height - dp(40)) / 2, dp(40), dp(40) });
    const double textLeft = cover.size.width + dp(10);
    const double textWidth = std::max(0.0, width - textLeft);
    const ui::Size videoTitle = m_videoTitle->sizeThatFits({ textWidth, dp(40) });
    m_videoTitle->setFrame({ textLeft, cover.origin.y + dp(4), textWidth, videoTitle.height });
    const ui::Size subtitle = m_videoSubtitle->sizeThatFits({ textWidth, dp(60) });
    m_videoSubtitle->setFrame({ textLeft, cover.origin.y + dp(4) + videoTitle.height + dp(8), textWidth, subtitle.height });

    const double secondTop = cover.origin.y + cover.size.height + dp(16);
    m_secondMark->setFrame({ 0, secondTop, mark.width, mark.height });
    const ui::Size second = m_secondTitle->sizeThatFits({ width, mark.height });
    m_secondTitle->setFrame({ mark.width + dp(8), secondTop + (mark.height - second.height) / 2, second.width, second.height });
    const double instructionsTop = secondTop + mark.height + dp(16);
    const ui::Size instructions = m_instructions->sizeThatFits({ width, 10000 });
    m_instructions->setFrame({ 0, instructionsTop, width, instructions.height });
}

void HVContinuousInfoView::playButtonEvent()
{
    const auto& config = HVTouchGlobalConfig::shared().config();
    // Without a usable address there is nothing to play: the settings have
    // not been fetched yet, or the server sent no video.
    if (!config || !config->video || !config->video->hasPlayableUrl())
        return;
    auto presenter = HVInterfaceHelper::userController();
    if (!presenter)
        return;
    auto player = std::make_shared<media::Player>(media::PlayerItem::createWithUrl(config->video->url));
    auto controller = std::make_shared<HVPlayerViewController>();
    controller->setPlayer(player);
    // The video starts once the player is on screen.
    presenter->presentViewController(controller, true, [player] { player->play(); });
}
