/*
 * Builds the site's small HTML pages and its SVG logo as strings from the request path and query,
 * keeping no state between calls. A page lookup tries fixed addresses and two path patterns, and
 * wraps the paragraphs it picks in one shared frame. Text from the request is escaped before it
 * enters the markup, except a game id, which must first prove to be digits only.
 */
#include "tools/standin-server/PlatformWebPages.h"

#include "tools/standin-server/ResourceRoot.h"

namespace standin {

namespace {

// Looks at each input character once, so the ampersand that a replacement brings in is not escaped
// again. Both kinds of quote are covered too, which lets the result stand inside a quoted
// attribute.
std::string htmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A phone-sized page: a title and its paragraphs (already HTML).
std::string page(std::string_view title, std::string_view body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\"><title>"
        + std::string(title)
        + "</title><style>body{margin:0;padding:12px 16px;font-family:sans-serif;background:#fff;color:#222;"
          "line-height:1.6}h1{font-size:20px;margin:0 0 8px}p{font-size:15px;margin:0 0 8px}"
          ".note{color:#888}</style></head><body>"
        + std::string(kPlatformPageLogo) + "<h1>" + std::string(title) + "</h1>" + std::string(body) + "</body></html>";
}

// A trade's buy button: the site asks the buyer to confirm, then tells why
// the account cannot be paid for yet, and shows the outcome on the page.
constexpr std::string_view kBuyButton
    = "<p><button id=\"buy\" style=\"font-size:15px;padding:6px 28px\">购买</button></p><p id=\"outcome\"></p>"
      "<script>document.getElementById('buy').onclick = function () {"
      "var outcome = document.getElementById('outcome');"
      "if (!confirm('确定购买？')) { outcome.textContent = '已取消购买。'; return; }"
      "alert('该账号正在审核中，审核通过后即可付款。');"
      "outcome.textContent = '购买申请已提交。'; };</script>";

} // namespace

std::optional<std::string> platformWebPicture(std::string_view path)
{
    // An orange tile with a darker ring; the 2x one on a grid of 48.
    const auto logo = [](int size) {
        // The measures follow from the size by integer division: 24 gives a corner radius of 4, a
        // centre at 12, a ring radius of 6 and a stroke of 2, and 48 doubles each.
        const std::string n = std::to_string(size);
        const std::string half = std::to_string(size / 2);
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + n + "\" height=\"" + n + "\" viewBox=\"0 0 "
            + n + " " + n + "\"><rect width=\"" + n + "\" height=\"" + n + "\" rx=\"" + std::to_string(size / 6)
            + "\" fill=\"#ff9a1f\"/><circle cx=\"" + half + "\" cy=\"" + half + "\" r=\"" + std::to_string(size / 4)
            + "\" fill=\"none\" stroke=\"#c85a00\" stroke-width=\"" + std::to_string(size / 12) + "\"/></svg>";
    };
    if (path == "/sdk/pages/logo.svg")
        return logo(24);
    if (path == "/sdk/pages/logo@2x.svg")
        return logo(48);
    return std::nullopt;
}

std::optional<std::string> platformWebPage(std::string_view path, std::string_view query)
{
    if (path == "/Wap/Trade/index") {
        const std::string game = htmlEscaped(queryValue(query, "gameId"));
        return page("账号交易", "<p>游戏 " + game + " 的在售账号。</p><p class=\"note\">暂无在售账号，请稍后再来看看。</p>");
    }
    if (path == "/Wap/trade/details") {
        const std::string trade = queryValue(query, "tradeId");
        if (trade.empty())
            return std::nullopt;
        return page("交易详情",
            "<p>交易编号：" + htmlEscaped(trade) + "</p><p class=\"note\">该账号正在审核中。</p>" + std::string(kBuyButton));
    }
    if (path == "/box/download")
        return page("下载游戏盒子", "<p>在游戏盒子中领取礼包、查看福利、与玩家交流。</p>");
    if (path.starts_with("/games/") && path.ends_with("/download")) {
        // Cuts the prefix's 7 characters and the suffix's 9: "/games/12/download" has 18, which
        // leaves the 2 of "12". In "/games/download" both share one slash and the count wraps to
        // npos, so the id reads "download" and fails the digit check.
        const std::string_view id = path.substr(7, path.size() - 7 - 9);
        if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return page("下载游戏", "<p>游戏 " + std::string(id) + " 的安装包正在准备中。</p>");
    }
    // The slash test sees the name still encoded, so an encoded slash passes as part of it.
    // Decoding must come before escaping, as it can bring out characters that need escaping.
    if (path.starts_with("/events/") && path.size() > 8 && path.find('/', 8) == std::string_view::npos)
        return page("活动详情", "<p>活动 " + htmlEscaped(percentDecodePath(path.substr(8)).value_or("")) + " 进行中。</p>");
    return std::nullopt;
}

} // namespace standin
