/*
 * Builds the controls the login pages are put together from and places them by their measured
 * size. The hv_make functions each return a new control that belongs to no view yet; the page adds
 * it and sets its frame. The placing functions measure with hv_fittingSize, so text and font have
 * to be set before they run, and a page has to lay out again after a text changes. The agreement
 * text view only marks its links: a page has to install its own tap handler, for which
 * hv_openLoginAgreementLink or hv_urlScheme can serve.
 */
#include "platform/login/HVLoginControls.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVProgressHUD.h"
#include "platform/core/HVSDKResource.h"
#include "platform/core/HVString.h"
#include "platform/core/HVUnicode.h"
#include "platform/login/HVFormParts.h"
#include "platform/usercenter/HVBackWebView.h"

#include "os/ui/Screen.h"
#include "os/ui/Window.h"

#include <algorithm>

namespace {

// Without the resource, or when resizing gives nothing, the button is left as it was for this
// state, so a missing picture is no error.
void setResizedImage(ui::Button& button, const std::string& name, double side, ui::ControlState state)
{
    if (auto image = hv_imagePathForResource(name)) {
        if (auto resized = hv_imageResizeTo(*image, ui::Size(side, side)))
            button.setImage(*resized, state);
    }
}

// The view with its fitting size, vertically centred on centerY.
void placeOnLine(ui::View& view, double x, double centerY)
{
    // With centerY 100 and a fitting height of 16 the top becomes 92, so views of different
    // heights share one middle line.
    const ui::Size size = hv_fittingSize(view);
    view.setFrame(ui::Rect(x, centerY - size.height / 2, size.width, size.height));
}

} // namespace

std::shared_ptr<ui::Label> hv_makeVersionLabel()
{
    // The text is put together once, so a game version set later does not reach a label already
    // made.
    const std::string gameVersion = HVConfigure::gameVersion();
    std::string text = "版本号 " + HVConfigure::currentVersion();
    if (!gameVersion.empty())
        text += "(" + gameVersion + ")";
    return hv_makeLabel(text, hv_regularFontOfSize(10), hv_mediumWhiteColor(), ui::TextAlignment::Right);
}

std::shared_ptr<ui::ImageView> hv_makeLoginLogo()
{
    auto logo = std::make_shared<ui::ImageView>();
    // Without an icon the view stays empty but still takes its place in the head, because
    // hv_layoutLoginHead gives it a fixed size.
    if (auto icon = ui::Image::imageNamed(hv_appIconName()))
        logo->setImage(icon);
    logo->setCornerRadius(8);
    logo->setClipsToBounds(true);
    logo->setContentMode(ui::ContentMode::ScaleToFill);
    return logo;
}

std::shared_ptr<ui::Label> hv_makeLabel(const std::string& text, const ui::Font& font, const ui::Color& color,
    ui::TextAlignment alignment)
{
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

std::shared_ptr<ui::Button> hv_makeThemeButton(const std::string& title, const ui::Font& font, double cornerRadius)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(ui::Color::whiteColor());
    button->setTitleFont(font);
    button->setBackgroundColor(hv_themeColor());
    button->setCornerRadius(cornerRadius);
    button->setClipsToBounds(true);
    return button;
}

std::shared_ptr<ui::Button> hv_makeLinkButton(const std::string& title)
{
    auto button = std::make_shared<ui::Button>();
    button->setTitle(title);
    button->setTitleColor(hv_themeColor());
    button->setTitleFont(hv_regularFontOfSize(13));
    return button;
}

std::shared_ptr<ui::Button> hv_makeTickButton(double side)
{
    auto button = std::make_shared<ui::Button>();
    setResizedImage(*button, "unselect", side, ui::ControlState::Normal);
    setResizedImage(*button, "select", side, ui::ControlState::Selected);
    // The action works on the sender and captures nothing, so the button does not hold itself
    // alive.
    button->addTouchUpInsideAction([](ui::Button& sender) { sender.setSelected(!sender.isSelected()); });
    return button;
}

std::shared_ptr<ui::TextView> hv_makeAgreementTextView(const std::string& prefix,
    const std::vector<std::pair<std::string, std::string>>& links, double paragraphSpacing)
{
    const ui::Font font = hv_regularFontOfSize(11);
    ui::AttributedString text(prefix, hv_LightWhiteColor(), font);
    // Each entry is a url with the start and length of its piece, both counted by hvLength and not
    // in bytes.
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> ranges;
    for (const auto& [piece, url] : links) {
        // The start is the length of the text so far, so it has to be taken before the piece is
        // appended. With a prefix of length 2 and a first piece of length 8, the first link is (2,
        // 8) and the second starts at 10.
        if (!url.empty())
            ranges.push_back({ url, { hvLength(text.string()), hvLength(piece) } });
        text.append(piece, hv_LightWhiteColor(), font);
    }
    ui::ParagraphStyle style;
    style.alignment = ui::TextAlignment::Natural;
    style.paragraphSpacing = paragraphSpacing;
    text.setParagraphStyle(style);
    for (const auto& [url, range] : ranges)
        text.addLink(url, range.first, range.second);

    auto view = std::make_shared<ui::TextView>();
    view->setTintColor(hv_themeColor());
    view->setBackgroundColor(ui::Color::clearColor());
    view->setEditable(false);
    view->setLinkTextColor(hv_themeColor());
    view->setAttributedText(text);
    return view;
}

std::string hv_urlScheme(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    return url.substr(0, colon);
}

bool hv_openLoginAgreementLink(const std::string& url)
{
    // The names are compared exactly with the scheme, and agreementUrl turns the path beside the
    // match into the page's address.
    static const std::pair<const char*, const char*> kPages[] = {
        { "thirdList", "v1/Agreement/index?type=thirdInfo" },
        { "child", "v1/Agreement/index?type=childPrivacy" },
        { "user", "v1/Agreement/index?type=userPrivacy" },
    };
    const std::string scheme = hv_urlScheme(url);
    if (scheme.empty())
        return true;
    for (const auto& [name, path] : kPages) {
        if (scheme == name)
            hvform::pushPage(HVBackWebView::initWithURL(HVNetworkHelper::agreementUrl(path)));
    }
    return false;
}

void hv_showLoginWarn(const std::string& text)
{
    HVProgressHUD::hv_showWarn(text, HVInterfaceHelper::hv_topVisibleWindow().get());
}

std::shared_ptr<ui::View> hv_makeLinkSeparator()
{
    auto line = std::make_shared<ui::View>();
    line->setBackgroundColor(ui::Color(1, 1, 1, 0.3));
    return line;
}

ui::Size hv_fittingSize(const ui::View& view)
{
    return view.sizeThatFits(ui::Size(0, 0));
}

void hv_placeCentred(ui::View& view, double centerX, double top)
{
    const ui::Size size = hv_fittingSize(view);
    // A view 60 wide on centerX 100 runs from 70 to 130.
    view.setFrame(ui::Rect(centerX - size.width / 2, top, size.width, size.height));
}

// Each frame is derived from the one above it, so the order version, logo, title has to stay.
double hv_layoutLoginHead(ui::View& version, ui::View& logo, ui::View& title, double width)
{
    const ui::Size versionSize = hv_fittingSize(version);
    // Offsets from the right edge are negative design points, which round
    // toward zero when scaled.
    version.setFrame(ui::Rect(width + dp(-10) - versionSize.width, dp(5), versionSize.width, versionSize.height));
    logo.setFrame(ui::Rect((width - dp(50)) / 2, version.frame().maxY() + dp(10), dp(50), dp(50)));
    hv_placeCentred(title, width / 2, logo.frame().maxY() + dp(8));
    return title.frame().maxY();
}

// The centre link goes first, as the other four frames are measured outwards from it. The width
// serves only to find the middle; the side links are not cut to fit the page.
void hv_layoutLinkRow(ui::View& left, ui::View& line1, ui::View& centre, ui::View& line2, ui::View& right,
    double width, double top)
{
    hv_placeCentred(centre, width / 2, top);
    const double lineY = centre.center().y;
    // Two device pixels, whatever the screen's size.
    const double hairline = 2 / std::max(1.0, ui::Screen::mainScreen().scale());
    // The line's own width is subtracted as well, so that its right edge keeps the gap to the
    // centre link; line2 starts at its gap and needs no such step. At a screen scale of 2 the
    // hairline is 1 point wide.
    line1.setFrame(ui::Rect(centre.frame().minX() - dp(8) - hairline, lineY - dp(7), hairline, dp(14)));
    line2.setFrame(ui::Rect(centre.frame().maxX() + dp(8), lineY - dp(7), hairline, dp(14)));
    // placeOnLine takes a left edge, so the link's width is subtracted to make it end at the gap.
    // With line1 at 140, a gap of 8 and a width of 50 it starts at 82 and ends at 132.
    placeOnLine(left, line1.frame().minX() - dp(8) - hv_fittingSize(left).width, lineY);
    placeOnLine(right, line2.frame().maxX() + dp(8), lineY);
}
