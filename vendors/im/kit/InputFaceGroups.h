#pragma once

#include "vendors/im/ImKitConfig.h"

#include <string>
#include <vector>

namespace vendors::im {

// The kit's emoji: one group (index 0) of small faces whose tokens are the
// bracketed names a text carries ("[微笑]"), drawn as "emoji/emoji_NN" in the
// kit's image folder. The name a one-line text shows for a face is the kit
// string table's "emoji[微笑]" entry when it has one, else the token itself.
// Main thread (reads the string table).
std::vector<ImKitFaceGroup> defaultFaceGroups();

// The text with every bracketed token of a known face replaced by that
// face's shown name; other brackets stay as they are.
std::string replaceFaceTokensWithNames(const std::string& text, const std::vector<ImKitFaceGroup>& groups);

} // namespace vendors::im
