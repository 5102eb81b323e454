/*
 * Serves the kit's texts out of one JSON table held by a lazily built, process-wide instance.
 * Lookups by key or by error code check the type at each step, so a malformed table gives an empty
 * answer instead of a JSON exception. Formatting looks the text up first and then fills its marks
 * in a single pass.
 */
#include "vendors/im/kit/ImKitStrings.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"

#include <nlohmann/json.hpp>

namespace vendors::im {

namespace {

std::shared_ptr<const nlohmann::json> readKitStrings()
{
    const std::string path
        = foundation::Bundle::mainBundle().resourcePath() + "/HVSDKResource.bundle/im_kit/ImKitStrings.json";
    foundation::FileError error;
    std::optional<nlohmann::json> table = foundation::readJsonObjectFile(path, error);
    // An empty object stands in when the read gives nothing, so m_table is never null and the
    // lookups have an object to search.
    return std::make_shared<const nlohmann::json>(table.value_or(nlohmann::json::object()));
}

} // namespace

ImKitStrings::ImKitStrings(std::shared_ptr<const nlohmann::json> table)
    : m_table(std::move(table))
{
}

std::unique_ptr<ImKitStrings>& ImKitStrings::instance()
{
    static std::unique_ptr<ImKitStrings> strings;
    return strings;
}

const ImKitStrings& ImKitStrings::shared()
{
    std::unique_ptr<ImKitStrings>& strings = instance();
    if (!strings)
        strings.reset(new ImKitStrings(readKitStrings()));
    return *strings;
}

void ImKitStrings::reloadForTesting()
{
    // Destroys the previous instance, so a reference kept from an earlier shared() must not be
    // used after this.
    instance().reset(new ImKitStrings(readKitStrings()));
}

std::string ImKitStrings::text(const std::string& key) const
{
    const auto texts = m_table->find("texts");
    if (texts == m_table->end() || !texts->is_object())
        return {};
    const auto found = texts->find(key);
    return found != texts->end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::string> ImKitStrings::errorText(int code) const
{
    const auto errors = m_table->find("errors");
    if (errors == m_table->end() || !errors->is_object())
        return std::nullopt;
    // JSON object keys are strings: code 42 is looked up as "42".
    const auto found = errors->find(std::to_string(code));
    if (found == errors->end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::string ImKitStrings::format(const std::string& key, std::initializer_list<std::string> arguments) const
{
    return fill(text(key), arguments);
}

std::string ImKitStrings::fill(const std::string& format, std::initializer_list<std::string> arguments)
{
    std::string result;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Arguments are copied in without being scanned, so a "%@" inside one stays literal.
        if (format.compare(i, 2, "%@") == 0 && next != arguments.end()) {
            result += *next++;
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}

} // namespace vendors::im
