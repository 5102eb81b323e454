#include "os/foundation/Device.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <openssl/rand.h>

namespace foundation {
namespace {

constexpr const char* kVendorIdFileName = "identifierForVendor";

bool isUuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        char c = text[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

std::optional<std::string> randomUuid()
{
    std::array<uint8_t, 16> bytes {};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        return std::nullopt;
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4: random
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // the standard variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string loadOrCreateVendorId()
{
    std::string path = libraryDirectory() + "/" + kVendorIdFileName;
    FileError error;
    if (auto stored = readFileContents(path, error)) {
        if (isUuid(*stored))
            return *stored;
        systemLog("Device: replacing a malformed vendor id in " + path);
    } else if (error.code != ENOENT) {
        systemLog("Device: cannot read the vendor id: " + error.message);
    }
    auto made = randomUuid();
    if (!made) {
        // Without randomness there is no id worth keeping; callers get "".
        systemLog("Device: no random source for the vendor id");
        return {};
    }
    if (!writeFileAtomically(path, *made, error))
        systemLog("Device: the vendor id will change at the next launch: " + error.message);
    return *made;
}

} // namespace

Device& Device::current()
{
    // Leaked on purpose: it is read until the process ends.
    static auto* device = new Device;
    return *device;
}

std::string Device::model() const
{
    std::lock_guard lock(m_mutex);
    return m_model;
}

void Device::setModel(std::string model)
{
    std::lock_guard lock(m_mutex);
    m_model = std::move(model);
}

std::string Device::systemName() const
{
    std::lock_guard lock(m_mutex);
    return m_systemName;
}

void Device::setSystemName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_systemName = std::move(name);
}

std::string Device::systemVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
}

void Device::setSystemVersion(std::string version)
{
    std::lock_guard lock(m_mutex);
    m_systemVersion = std::move(version);
}

UserInterfaceIdiom Device::userInterfaceIdiom() const
{
    std::lock_guard lock(m_mutex);
    return m_idiom;
}

void Device::setUserInterfaceIdiom(UserInterfaceIdiom idiom)
{
    std::lock_guard lock(m_mutex);
    m_idiom = idiom;
}

std::string Device::machine() const
{
    std::lock_guard lock(m_mutex);
    return m_machine;
}

void Device::setMachine(std::string machine)
{
    std::lock_guard lock(m_mutex);
    m_machine = std::move(machine);
}

std::string Device::identifierForVendor() const
{
    std::lock_guard lock(m_mutex);
    if (!m_identifierForVendor || m_identifierForVendor->empty())
        m_identifierForVendor = loadOrCreateVendorId();
    return *m_identifierForVendor;
}

void Device::setIdentifierForVendor(std::string identifier)
{
    std::lock_guard lock(m_mutex);
    m_identifierForVendor = std::move(identifier);
}

} // namespace foundation
