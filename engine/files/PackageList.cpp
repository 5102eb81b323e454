#include "engine/files/PackageList.h"

#include "engine/files/FileUtils.h"
#include "engine/files/Rc4.h"

namespace ostrel {
namespace {

// Opens the package the way its key and path ask for; see PackageList::add.
bool openPackage(ZipArchive& archive, const std::string& path, const std::string& key)
{
    if (key.empty() && isAbsolutePath(path))
        return archive.openFile(path);
    ByteBuffer bytes = FileUtils::shared().readFile(path, FileReadMode::Binary);
    if (bytes.isEmpty())
        return false;
    if (!key.empty()) {
        // The keystream starts at the package's first byte; none is skipped.
        Rc4 cipher(key.data(), key.size());
        cipher.apply(bytes.data(), bytes.size());
    }
    return archive.openMemory(std::move(bytes));
}

} // namespace

PackageList::~PackageList()
{
    clear();
}

bool PackageList::add(const std::string& path, const std::string& key)
{
    // The package is read before the mutex is taken: a relative path may be
    // read from FileUtils' own packages, which may be this very list.
    auto archive = std::make_unique<ZipArchive>();
    if (!openPackage(*archive, path, key))
        return false;
    std::lock_guard lock(m_mutex);
    m_archives.push_back(std::move(archive));
    return true;
}

void PackageList::clear()
{
    std::lock_guard lock(m_mutex);
    for (auto& archive : m_archives)
        archive->close();
    m_archives.clear();
}

ZipArchive* PackageList::findHolder(std::string_view name) const
{
    for (const auto& archive : m_archives) {
        if (archive->hasEntry(name))
            return archive.get();
    }
    return nullptr;
}

bool PackageList::hasEntry(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    return findHolder(name) != nullptr;
}

std::optional<ByteBuffer> PackageList::readEntry(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    ZipArchive* holder = findHolder(name);
    if (!holder)
        return std::nullopt;
    return holder->readEntry(name);
}

ZipEntryInfo PackageList::entryInfo(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    const ZipArchive* holder = findHolder(name);
    return holder ? holder->entryInfo(name) : ZipEntryInfo {};
}

size_t PackageList::count() const
{
    std::lock_guard lock(m_mutex);
    return m_archives.size();
}

} // namespace ostrel
