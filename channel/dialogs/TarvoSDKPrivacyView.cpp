/*
 * Builds the consent panel and turns taps on it into callbacks or web pages. The factory stores
 * the parameters and blocks, then lays out text and buttons, whose handlers hold the view weakly.
 * The links carry just a scheme as a marker; a tap is matched by that scheme, and the page address
 * is then looked up in the parameters. Once shown, the panel stays until agreeing or a confirmed
 * refusal runs its block and removes it.
 */
#include "channel/dialogs/TarvoSDKPrivacyView.h"

#include "channel/core/TarvoSDKStringUtil.h"
#include "channel/dialogs/TarvoSDKAlterDialog.h"
#include "channel/dialogs/TarvoSDKPanel.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/SafariViewController.h"
#include "os/ui/TextView.h"

namespace {

// Link captions and schemes are counted in UTF-16 units, as the text's
// characters are.
constexpr size_t kCaptionLength = 6;
constexpr size_t kSchemeLength = 7;

// The number of UTF-16 units in the UTF-8 text.
size_t utf16Length(std::string_view text)
{
    // Continuation bytes (10xxxxxx) are skipped, so each character counts at its first byte. A
    // first byte from 0xF0 starts a four-byte character, which is a surrogate pair in UTF-16. An
    // ASCII letter, a three-byte and a four-byte character are 8 bytes but 1 + 1 + 2 = 4 units.
    size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The first kSchemeLength UTF-16 units of the link.
std::string schemePrefix(const std::string& url)
{
    const std::optional<ui::TextRange> range = ui::AttributedString::byteRange(url, 0, kSchemeLength);
    return range ? url.substr(range->offset, range->length) : std::string();
}

// Wraps a method as a button action. The view owns the panel, the panel its buttons and each
// button its action, so a strong pointer here would close a cycle; the lock keeps the view alive
// while the method runs.
template<typename Method>
std::function<void()> call(const std::weak_ptr<TarvoSDKPrivacyView>& weak, Method method)
{
    return [weak, method] {
        if (auto self = weak.lock())
            ((*self).*method)();
    };
}

} // namespace

std::shared_ptr<TarvoSDKPrivacyView> TarvoSDKPrivacyView::initTarvoSDKPrivacyViewWithParams(const nlohmann::json& params,
    Block success, Block failed)
{
    foundation::systemLog("TarvoSDK param ^^^ " + params.dump());
    // The view must be owned by a shared_ptr before layoutText runs, since that calls
    // shared_from_this, and the parameters must be set because it reads the content from them.
    auto view = std::make_shared<TarvoSDKPrivacyView>();
    view->paramTarvoSDK = params;
    view->successTarvoSDK = std::move(success);
    view->failedTarvoSDK = std::move(failed);
    view->TarvoSDKPrivacyAlertView = tarvosdkpanel::addPanel(*view);
    ui::View& panel = *view->TarvoSDKPrivacyAlertView;
    tarvosdkpanel::addTitleAndRule(panel, tarvoSDKStr("TarvoSDKSMYTK"));
    view->layoutText(panel);
    std::weak_ptr<TarvoSDKPrivacyView> weak = view;
    // The two buttons split the 320-point width and fill the strip from 280 to the panel's lower
    // edge. Each rounds just its outer corner, to follow the panel's own.
    tarvosdkpanel::addButton(panel, ui::Rect(0, 280, 160, 40), tarvoSDKStr("TarvoSDKsRefuse"), tarvosdkpanel::greyFace(),
        ui::Color::blackColor(), ui::kRectCornerBottomLeft, call(weak, &TarvoSDKPrivacyView::refuseBtTarvoSDKClicked));
    tarvosdkpanel::addButton(panel, ui::Rect(160, 280, 160, 40), tarvoSDKStr("TarvoSDKsAgree"), tarvosdkpanel::orangeFace(),
        ui::Color::whiteColor(), ui::kRectCornerBottomRight, call(weak, &TarvoSDKPrivacyView::agreeBtTarvoSDKClicked));
    return view;
}

void TarvoSDKPrivacyView::layoutText(ui::View& panel)
{
    textViewTarvoSDK = std::make_shared<ui::TextView>(ui::Rect(10, 60, 300, 210));
    ui::TextView& text = *textViewTarvoSDK;
    text.setEditable(false);
    text.setLineFragmentPadding(0);
    text.setLinkTextColor(ui::Color::redColor());
    std::weak_ptr<TarvoSDKPrivacyView> weak = std::static_pointer_cast<TarvoSDKPrivacyView>(shared_from_this());
    // The text view belongs to this view, so its handler holds the view weakly. When the view is
    // gone, true leaves the link to the default handling.
    text.setShouldInteractWithURLHandler([weak](ui::TextView& view, const std::string& url, const ui::TextRange& range) {
        auto self = weak.lock();
        return self ? self->textViewShouldInteractWithURL(view, url, range) : true;
    });

    const std::string content = tarvosdkpanel::stringValue(paramTarvoSDK, tarvoSDKStr("TarvoSDKprivacycontent")).value_or("");
    const std::string agreement = tarvoSDKStr("TarvoSDKUserAgent");
    const std::string policy = tarvoSDKStr("TarvoSDKPrivacyPolicy");
    // Searching for an empty caption would succeed at position 0, so an empty one is treated as
    // not found.
    const size_t agreementAt = agreement.empty() ? std::string::npos : content.find(agreement);
    const size_t policyAt = policy.empty() ? std::string::npos : content.find(policy);
    // Both captions or no links: if either is missing, the whole text is shown plain.
    if (agreementAt == std::string::npos || policyAt == std::string::npos) {
        text.setText(content);
    } else {
        ui::AttributedString attributed(content, std::nullopt, ui::Font::systemFont(15));
        // find returns a byte offset but links are placed in UTF-16 units: a caption after ten
        // three-byte characters is at byte 30 and unit 10. The link covers kCaptionLength units
        // from the first occurrence, whatever the caption's real length.
        attributed.addLink(tarvoSDKStr("TarvoSDKyhxyScheme"), utf16Length(content.substr(0, agreementAt)), kCaptionLength);
        attributed.addLink(tarvoSDKStr("TarvoSDKyszcScheme"), utf16Length(content.substr(0, policyAt)), kCaptionLength);
        text.setFont(ui::Font::systemFont(15));
        text.setAttributedText(attributed);
    }
    panel.addSubview(textViewTarvoSDK);
}

void TarvoSDKPrivacyView::showTarvoSDKPrivacyView(const std::shared_ptr<ui::View>& parent)
{
    TarvoSDKPrivacyParent = parent;
    tarvosdkpanel::showOver(*this, parent);
}

void TarvoSDKPrivacyView::dismissTarvoSDKPrivacyView()
{
    // The parent may hold the last reference, so self keeps the view from being destroyed inside
    // its own removal.
    auto self = shared_from_this();
    removeFromSuperview();
}

void TarvoSDKPrivacyView::agreeBtTarvoSDKClicked()
{
    // Keeps the view alive through the block and the dismissal, even if the block drops other
    // references. The block runs while the panel is still in place.
    auto self = shared_from_this();
    if (successTarvoSDK)
        successTarvoSDK(nullptr);
    dismissTarvoSDKPrivacyView();
}

void TarvoSDKPrivacyView::refuseBtTarvoSDKClicked()
{
    auto dialog = TarvoSDKAlterDialog::initTarvoSDKAlterDialog(tarvoSDKStr("TarvoSDKsWarning"),
        tarvoSDKStr("TarvoSDKsSmtkMessage"), tarvoSDKStr("TarvoSDKsExitGame"), tarvoSDKStr("TarvoSDKBack"));
    // The dialog's handler may run after the panel is gone, so it holds the panel weakly and then
    // does nothing.
    std::weak_ptr<TarvoSDKPrivacyView> weak = std::static_pointer_cast<TarvoSDKPrivacyView>(shared_from_this());
    dialog->setResultIndexTarvoSDK([weak](int result) {
        auto self = weak.lock();
        // Back closes only the confirmation; the panel stays.
        if (!self || result != TarvoSDKAlterDialog::kConfirm)
            return;
        if (self->failedTarvoSDK)
            self->failedTarvoSDK(nullptr);
        self->dismissTarvoSDKPrivacyView();
    });
    dialog->showTarvoSDKAlertView(1);
}

bool TarvoSDKPrivacyView::textViewShouldInteractWithURL(ui::TextView&, const std::string& url, const ui::TextRange&)
{
    foundation::systemLog("url = " + url);
    // Only the start of the link decides; anything after the scheme is ignored.
    const std::string prefix = schemePrefix(url);
    if (prefix == tarvoSDKStr("TarvoSDKyhxyScheme")) {
        presentPage("TarvoSDKagreementurl");
        return false;
    }
    if (prefix == tarvoSDKStr("TarvoSDKyszcScheme")) {
        presentPage("TarvoSDKpolicyurl");
        return false;
    }
    return true;
}

void TarvoSDKPrivacyView::presentPage(const std::string& key)
{
    // Without a controller no page opens, yet the tap still counts as handled, since the caller
    // returns false either way.
    std::shared_ptr<ui::ViewController> controller = tarvosdkpanel::currentViewController();
    if (!controller) {
        foundation::systemLog("TarvoSDK no view controller for the page");
        return;
    }
    // key is a name in the string table; the text found there is the key into the parameters.
    const std::string address = tarvosdkpanel::stringValue(paramTarvoSDK, tarvoSDKStr(key)).value_or("");
    controller->presentViewController(std::make_shared<ui::SafariViewController>(address), true);
}
