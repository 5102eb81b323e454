#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The pages of the platform's web site that the client opens in its browser
// or hands to the system: the account-trade list ("/Wap/Trade/index") and a
// trade's details ("/Wap/trade/details", whose buy button asks the page's
// confirm() and then alert()) on the web host, the app box's
// download page ("/box/download"), a game's download page
// ("/games/<id>/download") and the advert's landing page ("/events/<name>").
// path is the request's path from its leading '/' (still percent-encoded),
// query the text after '?'. Values from the query are shown HTML-escaped.
// None when no page has that path.
[[nodiscard]] std::optional<std::string> platformWebPage(std::string_view path, std::string_view query);

// The site's logo as its pages show it, 24 points square at the top right:
// "/sdk/pages/logo.svg" for a 1x screen and "logo@2x.svg" (drawn on a grid
// twice as fine) for a 2x one, chosen by the page's browser from the
// image's srcset.
inline constexpr std::string_view kPlatformPageLogo
    = "<img alt=\"\" width=\"24\" height=\"24\" style=\"float:right\" src=\"/sdk/pages/logo.svg\" "
      "srcset=\"/sdk/pages/logo.svg 1x, /sdk/pages/logo@2x.svg 2x\">";

// The SVG of a picture of the site for its full request path; none for
// any other path.
[[nodiscard]] std::optional<std::string> platformWebPicture(std::string_view path);

// The path prefixes platformWebPage answers under, for mounting.
inline constexpr std::string_view kPlatformWebPrefixes[] = { "/Wap/", "/box/", "/games/", "/events/" };

} // namespace standin
