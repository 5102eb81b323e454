#include "platform/login/HVLoginControls.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/login/HVFormParts.h"
#include "platform/usercenter/HVBackWebView.h"

namespace {

size_t utf16Length(const std::string& text)
{
    size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

void setResizedImage(ui::Button& button, const std::string& name, double side, ui::ControlState state)
{
    if (auto image = hv_imagePathForResource(name)) {
        if (auto resized = hv_imageResizeTo(*image, ui::Size(side, side)))
            button.setImage(*resized, state);
    }
}

} // namespace

std::shared_ptr<ui::Label> hv_makeVersionLabel()
{
    const std::string gameVersion = HVConfigure::gameVersion();
    std::string text = "版本号 " + HVConfigure::currentVersion();
    if (!gameVersion.empty())
        text += "(" + gameVersion + ")";
    return hv_makeLabel(text, hv_regularFontOfSize(10), hv_mediumWhiteColor(), ui::TextAlignment::Right);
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
    button->addTouchUpInsideAction([](ui::Button& sender) { sender.setSelected(!sender.isSelected()); });
    return button;
}

std::shared_ptr<ui::TextField> hv_makeTextField(const std::string& placeholder)
{
    auto field = std::make_shared<ui::TextField>();
    field->setAttributedPlaceholder(ui::AttributedString(placeholder, hv_mediumWhiteColor(), hv_regularFontOfSize(13)));
    field->setTextColor(ui::Color::whiteColor());
    field->setFont(hv_regularFontOfSize(13));
    field->setTintColor(hv_themeColor());
    return field;
}

std::shared_ptr<ui::TextView> hv_makeAgreementTextView(const std::string& prefix,
    const std::vector<std::pair<std::string, std::string>>& links, double paragraphSpacing)
{
    const ui::Font font = hv_regularFontOfSize(11);
    ui::AttributedString text(prefix, hv_LightWhiteColor(), font);
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> ranges;
    for (const auto& [piece, url] : links) {
        if (!url.empty())
            ranges.push_back({ url, { utf16Length(text.string()), utf16Length(piece) } });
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
