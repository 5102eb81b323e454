#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
}

// The post-login advert page: the user's advert picture over a dimmed
// background, with its close button on the picture's top-right corner. A tap
// on the picture opens the advert's page, with the user's token and the
// game's fields, in the in-app browser; the close button lets the alt
// account enter the game. While it is on top it fills the whole panel and
// the panel hides its bar. A picture that does not load keeps the layout
// without its proportional size. Main thread.
class HVAdvertView : public HVBaseView {
public:
    HVAdvertView();

    // The alt account that will enter the game.
    const std::shared_ptr<HVGameAccountModel>& altaccount() const { return m_altaccount; }
    void setAltaccount(std::shared_ptr<HVGameAccountModel> account) { m_altaccount = std::move(account); }

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Button>& closeButton() const { return m_closeButton; }

    // The advert's address with the token, the game's and the user's fields
    // and the return link appended as query fields ("&" after an address that
    // has a query already); each value has its "&", "=", "+" and "#" escaped.
    // Empty when the advert has no address.
    static std::string advertPageUrl(const std::string& url, const std::string& userId);

    // Opens the advert's page; an advert without an address ignores the tap.
    void enterWebView();
    // Leaves the advert: its account enters the game.
    void closeEvent();

protected:
    void layoutSubviews() override;

private:
    void setupUI();

    std::shared_ptr<HVGameAccountModel> m_altaccount;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Button> m_closeButton;
    // The picture's and the close picture's sizes once they have loaded.
    ui::Size m_imageSize;
    ui::Size m_closeImageSize;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
