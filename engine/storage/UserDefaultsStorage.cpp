#include "engine/storage/UserDefaultsStorage.h"

#include "engine/base/Log.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/UserDefaults.h"

namespace ostrel {
namespace {

constexpr const char* kEmptyIdentificationSuite = "%empty";

} // namespace

std::string UserDefaultsStorage::suiteNameFor(std::string_view identification)
{
    if (identification.empty())
        return kEmptyIdentificationSuite;
    if (identification == ".")
        return "%2E";
    if (identification == "..")
        return "%2E%2E";
    std::string name;
    name.reserve(identification.size());
    for (char c : identification) {
        switch (c) {
        case '%':
            name += "%25";
            break;
        case '/':
            name += "%2F";
            break;
        case '\0':
            name += "%00";
            break;
        default:
            name += c;
        }
    }
    return name;
}

UserDefaultsStorage::UserDefaultsStorage(std::string_view identification)
    : m_suiteName(suiteNameFor(identification))
    , m_defaults(std::make_unique<foundation::UserDefaults>(m_suiteName))
{
}

UserDefaultsStorage::~UserDefaultsStorage() = default;

std::string UserDefaultsStorage::getItemKeyList()
{
    logMessage(kLogError, "LocalStorage::getItemKeyList");
    return {};
}

void UserDefaultsStorage::setItem(const std::string& key, const std::string& value)
{
    m_defaults->setObject(key, value);
    m_defaults->synchronize();
}

std::optional<std::string> UserDefaultsStorage::getItem(const std::string& key)
{
    nlohmann::json value = m_defaults->objectForKey(key);
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

void UserDefaultsStorage::removeItem(const std::string& key)
{
    // Removing a key that is not there changes nothing.
    m_defaults->removeObjectForKey(key);
    m_defaults->synchronize();
}

void UserDefaultsStorage::clear()
{
    const nlohmann::json stored = m_defaults->persistentDomain();
    for (const auto& item : stored.items())
        m_defaults->removeObjectForKey(item.key());
    m_defaults->synchronize();
}

} // namespace ostrel
