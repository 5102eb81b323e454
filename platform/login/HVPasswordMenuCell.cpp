/*
 * Fills one menu row and carries out its deletion. The constructor wires the delete button to
 * deleteButtonEvent, which asks first; the confirm action then removes the keychain entry and runs
 * the block the list has set. Layout depends on the label's current text, so a new name needs a
 * new pass.
 */
#include "platform/login/HVPasswordMenuCell.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVColor.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVKeychainHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVViewLayers.h"

#include "os/ui/Window.h"

HVPasswordMenuCell::HVPasswordMenuCell()
{
    contentView()->setBackgroundColor(ui::Color::colorWithWhite(1, 0.3));
    m_textLabel->setFont(hv_regularFontOfSize(15));
    m_textLabel->setTextColor(ui::Color::colorWithWhite(1, 0.7));
    if (auto close = hv_imagePathForResource("close"))
        m_deleteButton->setImage(*close->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    m_deleteButton->setTintColor(ui::Color::colorWithWhite(1, 0.8));
    m_deleteButton->addTouchUpInsideAction([this](ui::Button&) { deleteButtonEvent(); });
    contentView()->addSubview(m_textLabel);
    contentView()->addSubview(m_deleteButton);
}

void HVPasswordMenuCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    hv_addRoundedCorners(*contentView(), ui::kRectCornerAll, ui::Size(dp(10), dp(10)));
    const ui::Rect content = contentView()->bounds();
    // The label takes its natural size first, because the centring needs its height: text 20 high
    // in a row 50 high starts at y 15.
    m_textLabel->sizeToFit();
    const ui::Size text = m_textLabel->frame().size;
    m_textLabel->setFrame(ui::Rect(dp(10), (content.size.height - text.height) / 2, text.width, text.height));
    m_deleteButton->setFrame(ui::Rect(content.maxX() - dp(40), content.origin.y, dp(30), content.size.height));
}

void HVPasswordMenuCell::deleteButtonEvent()
{
    // The name is copied at the tap, so the dialog and the keychain deletion concern the same
    // account even if the row has another text by then.
    const std::string account = m_textLabel->text();
    HVAlertTextAttributes titleAttributes;
    titleAttributes.foregroundColor = hv_themeColor();
    HVAlertTextAttributes confirmAttributes;
    confirmAttributes.foregroundColor = ui::Color::redColor();
    std::weak_ptr<ui::View> weakSelf = weak_from_this();
    auto alert = HVAlertHelper::alertWithTitle("清除账号" + account, titleAttributes,
        "清除后账号将从列表中移除，不可恢复，是否确认删除 ？", {}, std::string("取消"), {}, "删除",
        confirmAttributes, nullptr, [weakSelf, account](ui::PopupPresenter& popup) {
            popup.dismiss();
            // A failed deletion goes unreported: the row still leaves the
            // list, and the next opening lists the name again.
            (void)HVKeychainHelper::deletePasswordForAccount(account);
            // The keychain entry is removed even when the row is gone by now; only the block needs
            // a live row.
            auto self = std::static_pointer_cast<HVPasswordMenuCell>(weakSelf.lock());
            if (self && self->m_deleteBlock)
                self->m_deleteBlock();
        });
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        alert->showInView(*panel);
}
