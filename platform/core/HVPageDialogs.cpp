#include "platform/core/HVPageDialogs.h"

#include "platform/core/HVAlertHelper.h"

#include "os/ui/PopupPresenter.h"
#include "os/ui/View.h"

#include <utility>

namespace {

constexpr const char* kTitle = "提示";
constexpr const char* kConfirmTitle = "确定";
constexpr const char* kCancelTitle = "取消";

// The page's dialog ends once: a button tapped while the backdrop's close
// is still fading must not answer again.
template <typename... Args>
std::function<void(Args...)> once(std::function<void(Args...)> completion)
{
    auto done = std::make_shared<bool>(false);
    return [done, completion = std::move(completion)](Args... args) {
        if (std::exchange(*done, true))
            return;
        completion(args...);
    };
}

// Shows the alert over host. A tap on the backdrop closes it and gives the
// page backdropAnswer, which the alert would otherwise take as a plain close
// and leave the page waiting for ever; the returned end does the same from
// outside.
HVPageDialogs::End present(
    const std::shared_ptr<ui::View>& host, const std::shared_ptr<ui::PopupPresenter>& alert, std::function<void()> backdropAnswer)
{
    if (!host) {
        backdropAnswer();
        return [] {};
    }
    alert->setMaskTouchedHandler([backdropAnswer](ui::PopupPresenter& presenter) {
        presenter.dismiss();
        backdropAnswer();
    });
    alert->showInView(*host);
    // The host holds the alert while it shows; the end must not keep it.
    std::weak_ptr<ui::PopupPresenter> shown = alert;
    return [shown, backdropAnswer = std::move(backdropAnswer)] {
        if (auto presenter = shown.lock(); presenter && presenter->isPresenting())
            presenter->dismiss();
        backdropAnswer();
    };
}

} // namespace

HVPageDialogs::End HVPageDialogs::runAlert(
    const std::shared_ptr<ui::View>& host, const std::string& message, std::function<void()> pageCompletion)
{
    const auto completion = once(std::move(pageCompletion));
    auto alert = HVAlertHelper::alertWithTitle(kTitle, message, kConfirmTitle, [completion](ui::PopupPresenter& presenter) {
        presenter.dismiss();
        completion();
    });
    return present(host, alert, completion);
}

HVPageDialogs::End HVPageDialogs::runConfirm(
    const std::shared_ptr<ui::View>& host, const std::string& message, std::function<void(bool)> pageCompletion)
{
    const auto completion = once(std::move(pageCompletion));
    auto alert = HVAlertHelper::alertWithTitle(
        kTitle, message, std::string(kCancelTitle), kConfirmTitle,
        [completion](ui::PopupPresenter& presenter) {
            presenter.dismiss();
            completion(false);
        },
        [completion](ui::PopupPresenter& presenter) {
            presenter.dismiss();
            completion(true);
        });
    return present(host, alert, [completion] { completion(false); });
}
