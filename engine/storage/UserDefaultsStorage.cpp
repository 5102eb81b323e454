#include "engine/storage/UserDefaultsStorage.h"

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/Utf.h"
#include "engine/storage/StorageSuiteFiles.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/UserDefaults.h"

#include <rapidjson/document.h>

#include <optional>
#include <string>

namespace ostrel {
namespace {

constexpr const char* kEmptyIdentificationSuite = "%empty";
// The suite beside the main one that holds the keys plain UTF-8 cannot
// carry. No escaped identification has "%k" in its name, so this suite is
// never another game's.
constexpr const char* kSurrogateKeySuiteSuffix = "%keys";
// The member of the object that stands for a value plain UTF-8 cannot carry.
constexpr const char* kUnitsMember = "utf16";
// The limit the key list reports, in KiB, as the database store reports it.
// Nothing is refused for passing it.
constexpr int kListedLimitSizeKiB = 10240;

std::u16string unitsOf(const std::string& text)
{
    size_t count = 0;
    const std::unique_ptr<char16_t[]> units = wtf8ToUtf16(text.data(), static_cast<ptrdiff_t>(text.size()), &count);
    return std::u16string(units.get(), count);
}

// A text as the suite keeps it. The suite is a JSON file, and JSON text
// cannot hold a surrogate without its partner, so such a text is kept as
// {"utf16": [its UTF-16 units]}; every other text stays a JSON string, as
// earlier versions stored all of them.
nlohmann::json storedValue(const std::string& text)
{
    if (!hasEncodedSurrogate(text))
        return text;
    nlohmann::json units = nlohmann::json::array();
    for (const char16_t unit : unitsOf(text))
        units.push_back(static_cast<unsigned>(unit));
    return nlohmann::json { { kUnitsMember, std::move(units) } };
}

// The text of a stored value; none for anything that storedValue does not
// make.
std::optional<std::string> textOf(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (!value.is_object() || value.size() != 1 || !value.contains(kUnitsMember) || !value[kUnitsMember].is_array())
        return std::nullopt;
    std::u16string units;
    for (const nlohmann::json& unit : value[kUnitsMember]) {
        if (!unit.is_number_unsigned() || unit.get<uint64_t>() > 0xFFFF)
            return std::nullopt;
        units.push_back(static_cast<char16_t>(unit.get<uint64_t>()));
    }
    return utf16ToWtf8String(units.data(), static_cast<ptrdiff_t>(units.size()));
}

// The name under which the surrogate-key suite keeps a key: its UTF-16 units
// as four hexadecimal digits each.
std::string unitKey(const std::string& key)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name;
    for (const char16_t unit : unitsOf(key)) {
        for (int shift = 12; shift >= 0; shift -= 4)
            name += kDigits[(unit >> shift) & 0xF];
    }
    return name;
}

// The key that unitKey made a name of; none for a name it cannot make.
std::optional<std::string> keyOfUnitKey(const std::string& name)
{
    if (name.empty() || name.size() % 4 != 0)
        return std::nullopt;
    std::u16string units;
    for (size_t at = 0; at < name.size(); at += 4) {
        unsigned unit = 0;
        for (size_t i = at; i < at + 4; ++i) {
            const char c = name[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
            if (digit < 0)
                return std::nullopt;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        units.push_back(static_cast<char16_t>(unit));
    }
    return utf16ToWtf8String(units.data(), static_cast<ptrdiff_t>(units.size()));
}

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
    , m_suites(std::make_unique<StorageSuiteFiles>(std::vector<std::string> {
          foundation::UserDefaults::filePathForSuite(m_suiteName),
          foundation::UserDefaults::filePathForSuite(m_suiteName + kSurrogateKeySuiteSuffix) }))
{
}

UserDefaultsStorage::Place UserDefaultsStorage::placeOf(const std::string& key)
{
    if (hasEncodedSurrogate(key))
        return { kSurrogateKeySuite, unitKey(key) };
    return { kMainSuite, key };
}

UserDefaultsStorage::~UserDefaultsStorage() = default;

std::string UserDefaultsStorage::getItemKeyList()
{
    rapidjson::Document list(rapidjson::kObjectType);
    auto& allocator = list.GetAllocator();
    rapidjson::Value keys(rapidjson::kArrayType);
    auto addKey = [&](const std::string& key) {
        keys.PushBack(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator), allocator);
    };
    size_t storedBytes = 0;
    const nlohmann::json& items = m_suites->values(kMainSuite);
    for (const auto& item : items.items()) {
        // Values that are not texts are not the game's items (getItem
        // answers none for them), so they are not listed either.
        if (textOf(item.value()))
            addKey(item.key());
    }
    storedBytes += items.dump().size();
    const nlohmann::json& surrogateItems = m_suites->values(kSurrogateKeySuite);
    for (const auto& item : surrogateItems.items()) {
        std::optional<std::string> key = keyOfUnitKey(item.key());
        if (key && textOf(item.value()))
            addKey(*key);
    }
    storedBytes += surrogateItems.dump().size();
    list.AddMember("limitSize", kListedLimitSizeKiB, allocator);
    list.AddMember("currentSize", static_cast<int64_t>(storedBytes / 1024), allocator);
    list.AddMember("keys", keys, allocator);
    return jsonToString(list);
}

bool UserDefaultsStorage::setItem(const std::string& key, const std::string& value)
{
    const Place place = placeOf(key);
    if (m_suites->set(place.suite, place.key, storedValue(value)))
        return true;
    logMessage(kLogError, "localStorage: cannot store the item \"%s\" of %s", key.c_str(), m_suiteName.c_str());
    return false;
}

std::optional<std::string> UserDefaultsStorage::getItem(const std::string& key)
{
    const Place place = placeOf(key);
    const nlohmann::json& values = m_suites->values(place.suite);
    const auto found = values.find(place.key);
    if (found == values.end())
        return std::nullopt;
    return textOf(*found);
}

void UserDefaultsStorage::removeItem(const std::string& key)
{
    // Removing a key that is not there changes nothing. A removal is never
    // refused: one the disk does not take is saved by the next write.
    const Place place = placeOf(key);
    static_cast<void>(m_suites->set(place.suite, place.key, nullptr));
}

void UserDefaultsStorage::clear()
{
    m_suites->clear();
}

void UserDefaultsStorage::writeFrameChanges()
{
    m_suites->writeFrameChanges();
}

bool UserDefaultsStorage::writeChangesNow()
{
    return m_suites->writeChangesNow();
}

} // namespace ostrel
