#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// The keyboard bar's configuration: the JSON text a script hands to
// "show" with kind 3. A text that is no JSON object gives every default;
// members of the wrong kind give their default.
struct TextInputConfig {
    // Return key and send button codes.
    enum ConfirmType : int32_t {
        kConfirmDone = 0,
        kConfirmNext = 1,
        kConfirmSearch = 2,
        kConfirmGo = 3,
        kConfirmSend = 4,
    };

    // "defaultValue": the initial text (only a JSON string counts).
    std::string defaultValue;
    // "maxLength": the most characters; 0 or negative means no limit.
    int32_t maxLength = -1;
    // "multiple": a multi-line bar with a send button.
    bool multiple = false;
    // "confirmHold": the keyboard stays up after a confirm.
    bool confirmHold = false;
    // "confirmType": "next", "search", "go" or "send" (any case), else done.
    int32_t confirmType = kConfirmDone;

    // Reads the configuration text. Flags are true for true, an object, an
    // array, a non-zero number or the text "YES" or "TRUE" (any case);
    // integers come from a number or from the leading integer of a text.
    [[nodiscard]] static TextInputConfig parse(std::string_view json);
};

} // namespace ostrel
