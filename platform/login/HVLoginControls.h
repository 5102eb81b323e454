#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/TextField.h"
#include "os/ui/TextView.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The controls the login pages share, styled as those pages draw them.
// Main thread.

// "版本号 <SDK version>" or, with a game version, "版本号 <SDK>(<game>)";
// regular 10, medium white, right-aligned.
std::shared_ptr<ui::Label> hv_makeVersionLabel();
// The game's icon with rounded corners, at the head of the login pages.
std::shared_ptr<ui::ImageView> hv_makeLoginLogo();
// A label of the text in the font and colour.
std::shared_ptr<ui::Label> hv_makeLabel(const std::string& text, const ui::Font& font, const ui::Color& color,
    ui::TextAlignment alignment = ui::TextAlignment::Left);
// A button with a theme-coloured background and white title, rounded.
std::shared_ptr<ui::Button> hv_makeThemeButton(const std::string& title, const ui::Font& font, double cornerRadius);
// A borderless button with a theme-coloured title in regular 13.
std::shared_ptr<ui::Button> hv_makeLinkButton(const std::string& title);
// The agreement tick: "unselect" / "select" of the SDK bundle at side × side,
// unselected; a tap toggles it.
std::shared_ptr<ui::Button> hv_makeTickButton(double side);

// A non-editable agreement line: prefix in light white, then each
// {text, url} piece as a link in theme colour (a piece with an empty url is
// plain text); regular 11, paragraph spacing
// given.
std::shared_ptr<ui::TextView> hv_makeAgreementTextView(const std::string& prefix,
    const std::vector<std::pair<std::string, std::string>>& links, double paragraphSpacing);
// The scheme of a URL ("register" of "register://"), "" when it has none.
std::string hv_urlScheme(const std::string& url);
// An agreement link of the login pages' line ("thirdList://", "child://",
// "user://"): pushes the agreement's web page on the panel and answers false,
// so the text view opens nothing itself. A URL without a scheme is left to
// the text view (true); another scheme opens nothing.
bool hv_openLoginAgreementLink(const std::string& url);

// The warning toast on the top visible window.
void hv_showLoginWarn(const std::string& text);
// A link row separator: white at 0.3.
std::shared_ptr<ui::View> hv_makeLinkSeparator();
// The view's fitting size: its sizeThatFits of a zero size.
ui::Size hv_fittingSize(const ui::View& view);
// The view with its fitting size, centred on centerX, its top at top.
void hv_placeCentred(ui::View& view, double centerX, double top);
// The login pages' head in a page of the width: the version label at the top
// right, the 50-point logo centred below it and the title centred below the
// logo. Answers the title's bottom.
double hv_layoutLoginHead(ui::View& version, ui::View& logo, ui::View& title, double width);
// The login pages' link row: the centre link centred at top, the separators
// 8 points to each side of it and the side links 8 points beyond them.
void hv_layoutLinkRow(ui::View& left, ui::View& line1, ui::View& centre, ui::View& line2, ui::View& right,
    double width, double top);
