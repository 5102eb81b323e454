/*
 * Decides whether a reply carries a notice and shows it on the shared panel with one confirming
 * button. showTarvoSDKNoticeForReply filters the reply, finds the branch's current view and chains
 * the init and show methods. A tap leads through TarvoSDKNoticeClosePressed to
 * dismissTarvoSDKView.
 */
#include "channel/dialogs/TarvoSDKNoticeView.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKReply.h"
#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/ui/Button.h"

std::shared_ptr<TarvoSDKNoticeView> TarvoSDKNoticeView::initTarvoSDKNoticeViewWithSize(const nlohmann::json& data)
{
    auto view = std::make_shared<TarvoSDKNoticeView>();
    view->TarvoSDKNoticeAlertView = tarvosdkpanel::addPanel(*view);
    ui::View& panel = *view->TarvoSDKNoticeAlertView;
    tarvosdkpanel::addTitleAndRule(panel, tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDKnoticetitle")).value_or(""));
    tarvosdkpanel::addTextBlock(panel, tarvosdkpanel::stringValue(data, tarvoSDKStr("TarvoSDKnoticecontent")).value_or(""));
    // A strong pointer would tie the view to its own button's action, a cycle that keeps it from
    // being freed.
    std::weak_ptr<TarvoSDKNoticeView> weak = view;
    auto sure = tarvosdkpanel::addButton(panel, ui::Rect(0, 280, 320, 40), tarvoSDKStr("TarvoSDKsure"),
        tarvosdkpanel::orangeFace(), ui::Color::whiteColor(), ui::kRectCornerBottomLeft | ui::kRectCornerBottomRight, [weak] {
            if (auto self = weak.lock())
                self->TarvoSDKNoticeClosePressed();
        });
    sure->setTitleFont(ui::Font::systemFont(18));
    return view;
}

void TarvoSDKNoticeView::showTarvoSDKNoticeForReply(const nlohmann::json& reply)
{
    const nlohmann::json* data = tarvoSDKMember(reply, "TarvoSDKdata");
    if (!tarvoSDKIsAccepted(reply) || !data || !data->is_object())
        return;
    const nlohmann::json* title = tarvoSDKMember(*data, "TarvoSDKnoticetitle");
    // A missing, null or empty title means no notice, even when there is content. get_ref throws
    // on a type mismatch, so is_string must be tested first.
    if (!title || title->is_null() || (title->is_string() && title->get_ref<const std::string&>().empty()))
        return;
    std::shared_ptr<TarvoSDKBranch> branch = TarvoSDKBranch::branchTarvoSDKInstance();
    // With no branch or no current view the notice is dropped; the view is built only once a
    // parent is known.
    std::shared_ptr<ui::View> parent = branch ? branch->getTarvoSDKCurrentView() : nullptr;
    if (parent)
        initTarvoSDKNoticeViewWithSize(*data)->showTarvoSDKNoticeView(parent);
}

void TarvoSDKNoticeView::showTarvoSDKNoticeView(const std::shared_ptr<ui::View>& parent)
{
    TarvoSDKNoticeParent = parent;
    tarvosdkpanel::showOver(*this, parent);
}

void TarvoSDKNoticeView::TarvoSDKNoticeClosePressed()
{
    dismissTarvoSDKView(true);
}

void TarvoSDKNoticeView::dismissTarvoSDKView(bool)
{
    // Keeps the view alive through the removal, as the parent may be its last owner.
    auto self = shared_from_this();
    removeFromSuperview();
}
