/*
 * Keeps the device facts in memory behind one mutex: each getter returns a copy taken under the
 * lock and each setter replaces the whole value, so callers on different threads share nothing.
 * The vendor id is the one fact here with work behind it. The first identifierForVendor() reads it
 * from the Library folder, or makes and stores a new one, and later calls answer from
 * m_identifierForVendor. No setter writes to disk.
 */
#include "os/foundation/Device.h"

#include "os/foundation/Crypto.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SystemLog.h"

#include <cerrno>

namespace foundation {
namespace {

constexpr const char* kVendorIdFileName = "identifierForVendor";

// Touches no member, so it needs no lock of its own; its one caller holds m_mutex, which keeps two
// threads from making two different ids.
std::string loadOrCreateVendorId()
{
    std::string path = libraryDirectory() + "/" + kVendorIdFileName;
    FileError error;
    // A missing file (ENOENT) is the normal first launch and logs nothing. A malformed or
    // unreadable one is logged. All three cases then go on to make a new id.
    if (auto stored = readFileContents(path, error)) {
        // The text must be exactly the 36 characters: the same id with a newline after it has 37
        // and is replaced.
        if (isUuidText(*stored))
            return *stored;
        systemLog("Device: replacing a malformed vendor id in " + path);
    } else if (error.code != ENOENT) {
        systemLog("Device: cannot read the vendor id: " + error.message);
    }
    auto made = makeUuid();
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
    // An empty id counts as none, so after a failed random source the next call tries again.
    if (!m_identifierForVendor || m_identifierForVendor->empty())
        m_identifierForVendor = loadOrCreateVendorId();
    return *m_identifierForVendor;
}

void Device::setIdentifierForVendor(std::string identifier)
{
    std::lock_guard lock(m_mutex);
    // When this runs before the first identifierForVendor(), a non-empty id keeps the file from
    // being read or created at all.
    m_identifierForVendor = std::move(identifier);
}

} // namespace foundation

namespace foundation {

std::string Device::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void Device::setName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

std::string Device::localizedModel() const
{
    std::lock_guard lock(m_mutex);
    return m_localizedModel;
}

void Device::setLocalizedModel(std::string model)
{
    std::lock_guard lock(m_mutex);
    // Held apart from m_model and m_name: changing one leaves the other two as they were.
    m_localizedModel = std::move(model);
}

std::optional<CellularProvider> Device::subscriberCellularProvider() const
{
    std::lock_guard lock(m_mutex);
    return m_subscriberProvider;
}

void Device::setSubscriberCellularProvider(std::optional<CellularProvider> provider)
{
    std::lock_guard lock(m_mutex);
    m_subscriberProvider = std::move(provider);
}

std::map<std::string, CellularProvider> Device::serviceSubscriberCellularProviders() const
{
    std::lock_guard lock(m_mutex);
    return m_serviceProviders;
}

void Device::setServiceSubscriberCellularProviders(std::map<std::string, CellularProvider> providers)
{
    std::lock_guard lock(m_mutex);
    // Replaces the whole map, with no merging, and leaves the single subscriber provider
    // untouched.
    m_serviceProviders = std::move(providers);
}

} // namespace foundation
