#pragma once

#include <nlohmann/json_fwd.hpp>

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

private:
    explicit ImKitStrings(std::shared_ptr<const nlohmann::json> table);
    static std::unique_ptr<ImKitStrings>& instance();

    std::shared_ptr<const nlohmann::json> m_table;
};

} // namespace vendors::im
