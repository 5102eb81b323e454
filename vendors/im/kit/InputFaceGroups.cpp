/*
 * Builds the kit's own emoji group and turns bracketed tokens in a text into readable names. The
 * group pairs each token with a picture path and a shown name from the string table. The
 * replacement looks tokens up in the groups its caller passes, so it is not tied to the built-in
 * one, and neither function keeps state between calls.
 */
#include "vendors/im/kit/InputFaceGroups.h"

#include "vendors/im/kit/ImKitStrings.h"

#include <array>
#include <cstdio>

namespace vendors::im {

namespace {

// The tokens in panel order; the pictures are numbered the same way.
constexpr std::array<const char*, 16> kKitFaceTokens { "[微笑]", "[大笑]", "[哭]", "[生气]", "[惊讶]", "[害羞]",
    "[得意]", "[睡觉]", "[再见]", "[强]", "[弱]", "[爱心]", "[心碎]", "[玫瑰]", "[太阳]", "[月亮]" };

} // namespace

std::vector<ImKitFaceGroup> defaultFaceGroups()
{
    const ImKitStrings& strings = ImKitStrings::shared();
    ImKitFaceGroup group;
    group.groupIndex = 0;
    group.groupPath = "emoji";
    for (size_t i = 0; i < kKitFaceTokens.size(); ++i) {
        char file[32];
        // The table index is the picture number: "[微笑]" at index 0 gets "emoji/emoji_00", so
        // moving a token in the table changes its picture.
        std::snprintf(file, sizeof file, "emoji_%02zu", i);
        const std::string token = kKitFaceTokens[i];
        std::string shown = strings.text("emoji" + token);
        group.faces.push_back({ token, shown.empty() ? token : shown, group.groupPath + "/" + file });
    }
    return { group };
}

std::string replaceFaceTokensWithNames(const std::string& text, const std::vector<ImKitFaceGroup>& groups)
{
    std::string result;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('[', at);
        const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
        // Without a complete bracket pair the rest is copied unchanged, so "hi [x" stays "hi [x".
        if (close == std::string::npos) {
            result.append(text, at, std::string::npos);
            break;
        }
        // A "[" inside the candidate starts the token anew: "[[微笑]" keeps
        // its first bracket and names the face.
        const size_t inner = text.rfind('[', close);
        result.append(text, at, inner - at);
        const std::string token = text.substr(inner, close + 1 - inner);
        const ImKitFace* found = nullptr;
        for (const ImKitFaceGroup& group : groups) {
            for (const ImKitFace& face : group.faces) {
                // The search runs on after a match, so of two faces sharing a token the last in
                // group order wins.
                if (face.name == token)
                    found = &face;
            }
        }
        result += found ? found->localizedName : token;
        at = close + 1;
    }
    return result;
}

} // namespace vendors::im
