/*
 * Shows one audience member's avatar, loaded from the entry's user info and cut to rounded corners
 * at layout.
 */
#include "platform/voice_rooms/HVVoiceRoomAudienceCell.h"

#include "platform/core/HVFont.h"
#include "platform/core/HVSDKResource.h"
#include "platform/voice_rooms/HVAudienceInfoModel.h"

#include "os/ui/ImageLoader.h"
#include "os/ui/ImageView.h"

HVVoiceRoomAudienceCell::HVVoiceRoomAudienceCell()
{
    m_imageView = std::make_shared<ui::ImageView>();
    m_imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The aspect-fill image can reach past the view's frame; clipping cuts it there and at the
    // corner radius set in layout.
    m_imageView->setClipsToBounds(true);
    contentView()->addSubview(m_imageView);
}

void HVVoiceRoomAudienceCell::setModel(std::shared_ptr<HVAudienceInfoModel> model)
{
    m_model = std::move(model);
    // Both the entry and its user info may be null. The loader is then still called, with an empty
    // URL and the placeholder, so a reused cell does not skip the update.
    const std::string url = m_model && m_model->userInfo ? m_model->userInfo->userAvatar : std::string();
    ui::ImageLoader::shared().setImage(*m_imageView, url, hv_imagePathForResource("hv_suspension_icon"));
}

void HVVoiceRoomAudienceCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    m_imageView->setFrame(contentView()->bounds());
    m_imageView->setCornerRadius(dp(10));
}
