#pragma once

#include "platform/account/HVRealNameModel.h"
#include "platform/core/HVBaseView.h"

#include <memory>

namespace ui {
class Button;
class ImageView;
class Label;
}

// The real-name status page: it asks the platform for the player's record
// each time it appears and shows the status with its icon and colour, the
// name and the ID card number masked, and "重新实名" (a fresh form) when the
// verification failed. The loading animation shows until the first answer;
// later requests keep the shown record until a new one replaces it. Main
// thread; make it with std::make_shared.
class HVRealNameInfoView : public HVBaseView {
public:
    HVRealNameInfoView();

    // The record shown; null until the first answer.
    const std::shared_ptr<HVRealNameModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<HVRealNameModel> model);

    const std::shared_ptr<ui::Button>& backButton() const { return m_backButton; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<ui::Label>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<ui::ImageView>& loadingImageView() const { return m_loadingImageView; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& statusLabel() const { return m_statusLabel; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return m_nameLabel; }
    const std::shared_ptr<ui::Label>& idCardLabel() const { return m_idCardLabel; }
    const std::shared_ptr<ui::Button>& auditButton() const { return m_auditButton; }

    void viewWillAppear() override;
    void viewWillDisAppear() override;
    void sendRealNameInfoRequest();
    void backEvent();
    void auditButtonEvent();

    // The masked lines: the name keeps its first character; the ID number
    // keeps its first and last four, and one shorter than nine characters
    // shows unchanged.
    static std::string maskedName(const std::string& name);
    static std::string maskedIdCard(const std::string& idCard);

protected:
    void layoutSubviews() override;

private:
    void setupUI();
    void layoutUI();
    void hideLoading();

    std::shared_ptr<HVRealNameModel> m_model;
    std::shared_ptr<ui::Button> m_backButton;
    std::shared_ptr<ui::Label> m_titleLabel;
    std::shared_ptr<ui::Label> m_subTitleLabel;
    std::shared_ptr<ui::ImageView> m_loadingImageView;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::Label> m_nameLabel;
    std::shared_ptr<ui::Label> m_idCardLabel;
    std::shared_ptr<ui::Button> m_auditButton;
};
