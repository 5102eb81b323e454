#pragma once

#include "os/ui/ReusableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
}

// The header of the customer-service page: how to follow the platform's
// WeChat official account, its QR code (a long press saves it to the photo
// library) and a button that copies the account's id and then opens WeChat.
// Main thread.
class HVServiceOfficialView : public ui::ReusableView {
public:
    static constexpr const char* kReuseIdentifier = "HVServiceOfficialViewIdentify";
    // How long after the copy WeChat is opened.
    static constexpr int kOpenWechatDelayMs = 1500;

    HVServiceOfficialView();
    explicit HVServiceOfficialView(const ui::Rect& frame);

    // The official account's id that the copy button copies: the setting
    // "platform.wechatOfficialId".
    static std::string officialAccountId();

    const std::string& officiaURL() const { return m_officiaURL; }
    // Loads the QR code from the address; an empty one clears it.
    void setOfficiaURL(const std::string& url);

    // Copies the account's id, confirms it and opens WeChat 1.5 s later.
    void officiaButtonEvent();
    // Opens WeChat, or warns that it is missing.
    void openWechat();
    // Saves the QR code shown when a long press begins.
    void longPressEvent(ui::GestureRecognizer& recognizer);
    // The save's outcome as a toast; an empty error is a success.
    void imageDidFinishSavingWithError(const std::string& error);

    const std::shared_ptr<ui::View>& contentView() const { return m_contentView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& contentLabel() const { return m_contentLabel; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Button>& copyButton() const { return m_copyButton; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_contentLabel;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Button> m_copyButton;
    std::string m_officiaURL;
};
