#pragma once

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace vendors::im {

// The IM UI kit's texts: "ImKitStrings.json" in the "im_kit" folder of the
// platform SDK's resource bundle ("HVSDKResource.bundle"), an object of
// {"texts": {key: text}, "errors": {code: text}}. Read once, on first use;
// a missing or broken file leaves the table empty. Main thread.
class ImKitStrings {
public:
    static const ImKitStrings& shared();
    // Reads the table again from the current main bundle. Tests only.
    static void reloadForTesting();

    // The text of a key; "" when the table has none.
    std::string text(const std::string& key) const;
    // The kit's text for an IM error code; none for a code it does not know.
    std::optional<std::string> errorText(int code) const;
    // The text of a key with each "%@" replaced by the next argument; marks
    // beyond the arguments stay as they are.
    std::string format(const std::string& key, std::initializer_list<std::string> arguments) const;
    // The same for a format text at hand.
    static std::string fill(const std::string& format, std::initializer_list<std::string> arguments);

private:
    explicit ImKitStrings(std::shared_ptr<const nlohmann::json> table);
    static std::unique_ptr<ImKitStrings>& instance();

    std::shared_ptr<const nlohmann::json> m_table;
};

} // namespace vendors::im
