#include "engine/files/FileUtils.h"

#include "engine/base/Charset.h"
#include "engine/base/Log.h"
#include "engine/base/Utf.h"
#include "os/foundation/Bundle.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/RootFolder.h"
#include "os/foundation/Sandbox.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Replaces the buffer's contents with the text, keeping a 0 byte after it.
void adoptText(ByteBuffer& buffer, std::string_view text)
{
    auto* copy = text.empty() ? nullptr : static_cast<uint8_t*>(std::malloc(text.size() + 1));
    if (!copy) {
        buffer.clear();
        return;
    }
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    buffer.adopt(copy, text.size());
}

bool isUtf16Mark(const uint8_t* bytes)
{
    return (bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF);
}

// UTF-16 code units of either byte order to UTF-8; a trailing odd byte is
// ignored.
std::string utf16BytesToUtf8(const uint8_t* bytes, size_t size, bool bigEndian)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = bytes[2 * i + 1];
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return utf16ToUtf8String(units.data(), static_cast<ptrdiff_t>(units.size()));
}

// Handles a byte-order mark at the start of text and answers the character
// set the remaining bytes are in: a UTF-8 mark is dropped, UTF-16 after its
// mark is converted to UTF-8, and a lone 2-byte UTF-16 mark leaves nothing.
std::string_view handleByteOrderMark(ByteBuffer& buffer, std::string_view charset)
{
    const size_t size = buffer.size();
    const uint8_t* bytes = buffer.data();
    if (size < 3) {
        if (size == 2 && isUtf16Mark(bytes))
            buffer.clear();
        return charset;
    }
    if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        buffer.consume(3);
        if (!buffer.isEmpty())
            buffer.data()[buffer.size()] = 0; // Within the allocation: 3 bytes were freed up.
        return "utf-8";
    }
    if (isUtf16Mark(bytes)) {
        const std::string text = utf16BytesToUtf8(bytes + 2, size - 2, bytes[0] == 0xFE);
        adoptText(buffer, text);
        return "utf-8";
    }
    return charset;
}

// Text reads: byte-order marks, then a character-set conversion to UTF-8.
void decodeText(ByteBuffer& buffer, const std::string& path, std::string_view requestedCharset)
{
    const std::string_view charset = handleByteOrderMark(buffer, requestedCharset);
    if (buffer.isEmpty() || equalsIgnoringCase(charset, "utf-8") || equalsIgnoringCase(charset, "utf8"))
        return;
    std::optional<std::string> converted = convertCharsetToUtf8(buffer.data(), buffer.size(), charset);
    if (!converted) {
        const std::string name(charset);
        logMessage(kLogError, "File %s Covert to charset \"%s\" failed", path.c_str(), name.c_str());
        return;
    }
    adoptText(buffer, *converted);
}

// The bundle path of a relative resource, or none when the path could leave
// the bundle's folder: a ".." component (or a NUL byte) is refused outright,
// and an existing target that a symbolic link leads out of the bundle too.
std::optional<std::string> bundlePath(const std::string& relative)
{
    if (relative.empty() || relative.find('\0') != std::string::npos)
        return std::nullopt;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        if (std::string_view(relative).substr(start, end - start) == "..")
            return std::nullopt;
        start = end + 1;
    }
    const std::string root = getBundleResourcePath();
    std::string joined = root + "/" + relative;

    std::unique_ptr<char, decltype(&std::free)> realTarget(realpath(joined.c_str(), nullptr), &std::free);
    if (!realTarget)
        return joined; // Nothing is there; the caller's own access fails.
    std::unique_ptr<char, decltype(&std::free)> realRoot(realpath(root.c_str(), nullptr), &std::free);
    if (!realRoot)
        return std::nullopt;
    const std::string_view target(realTarget.get());
    const std::string_view base(realRoot.get());
    const bool inside = target == base
        || (target.size() > base.size() && target.starts_with(base) && (base == "/" || target[base.size()] == '/'));
    if (!inside)
        return std::nullopt;
    return joined;
}

// Creates one folder; a folder that is already there (another thread may have
// made it a moment ago) counts as created.
bool makeFolder(const std::string& path)
{
    return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isDirectoryPath(path));
}

// Writes the bytes to an open file and closes it.
bool writeAndClose(FileHandle file, const void* bytes, size_t size)
{
    if (!file)
        return false;
    // A short write (a full disk) must not be reported as success, even when
    // closing the file happens to succeed.
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file.get()) == size;
    return std::fclose(file.release()) == 0 && written;
}

bool writeWithMode(const std::string& path, const char* mode, const void* bytes, size_t size)
{
    if (!bytes && size != 0)
        return false;
    return writeAndClose(FileHandle(std::fopen(path.c_str(), mode)), bytes, size);
}

// The stream over a descriptor, which it then owns; none when there is none.
FileHandle streamOf(foundation::FileDescriptor descriptor, const char* mode)
{
    if (!descriptor)
        return nullptr;
    FileHandle file(::fdopen(descriptor.get(), mode));
    if (file)
        (void)descriptor.release();
    return file;
}

// Writes in place beneath the root, appending or truncating (O_APPEND or
// O_TRUNC in `flags`).
bool writeBeneath(const foundation::RootFolder& root, std::string_view path, int flags, const void* bytes, size_t size)
{
    if (!bytes && size != 0)
        return false;
    // 0666 before the umask, as fopen creates files.
    const char* mode = (flags & O_APPEND) ? "a" : "w";
    return writeAndClose(streamOf(root.openFile(path, O_WRONLY | O_CREAT | flags, 0666), mode), bytes, size);
}

// What the path's last component beneath the root is, for a write.
enum class WriteTarget { kReplaceable, kLink, kRefused };

WriteTarget writeTargetBeneath(const foundation::RootFolder& root, std::string_view path)
{
    struct stat status {};
    const foundation::FileDescriptor entry = root.openFile(path, O_PATH | O_NOFOLLOW);
    if (!entry)
        // Missing is fine (a new file); anything else (a link that leads out
        // of the root, a folder above that is not one) refuses the write.
        return errno == ENOENT ? WriteTarget::kReplaceable : WriteTarget::kRefused;
    if (fstat(entry.get(), &status) == 0 && S_ISLNK(status.st_mode))
        return WriteTarget::kLink;
    return WriteTarget::kReplaceable;
}

// Files that a write replaces get the permissions the usual umask (022)
// leaves of 0666.
constexpr mode_t kNewFileMode = 0644;

std::string_view bytesAsText(const void* bytes, size_t size)
{
    return size == 0 ? std::string_view() : std::string_view(static_cast<const char*>(bytes), size);
}

// The whole of an open file with a 0 byte after its data (not counted).
ByteBuffer readAll(FileHandle file)
{
    struct stat status {};
    if (!file || fstat(fileno(file.get()), &status) != 0 || status.st_size < 0)
        return {};
    const auto size = static_cast<size_t>(status.st_size);
    auto* data = static_cast<uint8_t*>(std::malloc(size + 1));
    if (!data)
        return {};
    // Only the bytes really read count: the file may shrink meanwhile, and a
    // folder opens but reads nothing.
    const size_t count = size == 0 ? 0 : std::fread(data, 1, size, file.get());
    if (count == 0) {
        std::free(data);
        return {};
    }
    data[count] = 0;
    ByteBuffer buffer;
    buffer.adopt(data, count);
    return buffer;
}

} // namespace

FileUtils& FileUtils::shared()
{
    static FileUtils instance;
    return instance;
}

void FileUtils::reset()
{
    m_workDirectory.clear();
    m_packageKey.clear();
}

void FileUtils::setWorkDirectory(const std::string& path)
{
    logMessage(kLogWarning, "work directory: %s", path.c_str());
    m_workDirectory = path;
    // An empty path stays empty rather than becoming "/", which would put
    // every engine file under the file system's root.
    if (!m_workDirectory.empty() && m_workDirectory.back() != '/')
        m_workDirectory += '/';
}

ByteBuffer FileUtils::readFile(const std::string& path, FileReadMode mode, std::string_view charset)
{
    std::optional<ByteBuffer> bytes = tryReadFile(path, mode, charset);
    return bytes ? std::move(*bytes) : ByteBuffer {};
}

std::optional<ByteBuffer> FileUtils::tryReadFile(const std::string& path, FileReadMode mode, std::string_view charset)
{
    ByteBuffer bytes;
    if (isAbsolutePath(path)) {
        if (!isRegularFile(path))
            return std::nullopt;
        bytes = readWholeFile(path);
    } else if (std::optional<ByteBuffer> entry = readPackageFile(path)) {
        // Package entries are handed back exactly as stored, text or not. An
        // empty one leaves the name to the bundle, when it has the file.
        if (!entry->isEmpty() || !bundleHasFile(path))
            return entry;
        bytes = readBundleFile(path);
    } else if (hasPackageEntry(path)) {
        logMessage(kLogError, "package entry %s is damaged", path.c_str());
        return std::nullopt;
    } else {
        if (!bundleHasFile(path))
            return std::nullopt;
        bytes = readBundleFile(path);
    }
    if (mode == FileReadMode::Binary || bytes.isEmpty())
        return bytes;
    decodeText(bytes, path, charset.empty() ? std::string_view("utf-8") : charset);
    return bytes;
}

std::optional<ByteBuffer> FileUtils::readPackageFile(std::string_view name)
{
    return m_packages.readEntry(name);
}

bool FileUtils::isFileExist(const std::string& path)
{
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isRegularFile(path);
    return hasPackageEntry(path) || bundleHasFile(path);
}

bool FileUtils::isDirectoryExist(const std::string& path)
{
    if (path.empty())
        return false;
    if (isAbsolutePath(path))
        return isDirectoryPath(path);
    return bundleHasDirectory(path);
}

bool FileUtils::hasPackageEntry(std::string_view name) const
{
    return m_packages.hasEntry(name);
}

ZipEntryInfo FileUtils::getPackageEntryInfo(std::string_view name) const
{
    return m_packages.entryInfo(name);
}

bool FileUtils::createDirectories(const std::string& path)
{
    if (isDirectoryPath(path))
        return true;
    std::string target = path;
    if (!target.empty() && target.back() == '/')
        target.pop_back();

    // Walk back to the deepest folder that exists (the root for an absolute
    // path).
    size_t end = target.size();
    size_t slash = std::string::npos;
    while (true) {
        slash = end == 0 ? std::string::npos : target.rfind('/', end - 1);
        if (slash == std::string::npos)
            return false;
        if (slash == 0 || isDirectoryPath(target.substr(0, slash)))
            break;
        end = slash;
    }
    // Then create each missing folder below it, the last being the full path.
    for (size_t next = target.find('/', slash + 1);; next = target.find('/', next + 1)) {
        if (!makeFolder(target.substr(0, next)))
            return false;
        if (next == std::string::npos)
            return true;
    }
}

bool FileUtils::writeFile(const std::string& path, const void* bytes, size_t size)
{
    if (!bytes && size != 0)
        return false;
    foundation::FileError error;
    if (foundation::writeFileAtomically(path, bytesAsText(bytes, size), error, kNewFileMode))
        return true;
    logMessage(kLogError, "FileUtils: %s", error.message.c_str());
    return false;
}

bool FileUtils::appendFile(const std::string& path, const void* bytes, size_t size)
{
    if (!isAbsolutePath(path))
        return false;
    return writeWithMode(path, "a+", bytes, size);
}

bool FileUtils::removeFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

ByteBuffer FileUtils::readFile(const foundation::RootFolder& root, std::string_view path, FileReadMode mode)
{
    ByteBuffer bytes = readAll(streamOf(root.openFile(path, O_RDONLY), "rb"));
    if (mode == FileReadMode::Text && !bytes.isEmpty())
        decodeText(bytes, std::string(path), "utf-8");
    return bytes;
}

bool FileUtils::writeFile(const foundation::RootFolder& root, std::string_view path, const void* bytes, size_t size)
{
    if (!bytes && size != 0)
        return false;
    // A link is written through, in place, as it always was: only a link
    // that stays beneath the root and names a file is followed (one that
    // leads out is refused), and its target has no path here to replace.
    switch (writeTargetBeneath(root, path)) {
    case WriteTarget::kRefused:
        return false;
    case WriteTarget::kLink:
        return writeBeneath(root, path, O_TRUNC, bytes, size);
    case WriteTarget::kReplaceable:
        break;
    }
    foundation::FileError error;
    if (foundation::writeFileAtomically(root, path, bytesAsText(bytes, size), error, kNewFileMode))
        return true;
    logMessage(kLogError, "FileUtils: %s", error.message.c_str());
    return false;
}

bool FileUtils::appendFile(const foundation::RootFolder& root, std::string_view path, const void* bytes, size_t size)
{
    return writeBeneath(root, path, O_APPEND, bytes, size);
}

bool FileUtils::createDirectories(const foundation::RootFolder& root, std::string_view path)
{
    // Each folder from the top down, the last being the whole path; one that
    // is already there (or that another thread made a moment ago) counts.
    for (size_t end = path.find_first_not_of('/'); end != std::string_view::npos && end < path.size();) {
        end = path.find('/', end);
        const std::string_view folder = path.substr(0, end);
        struct stat status {};
        if (!root.makeFolder(folder, 0777) && !(root.status(folder, status) && S_ISDIR(status.st_mode)))
            return false;
        if (end != std::string_view::npos)
            end = path.find_first_not_of('/', end);
    }
    struct stat status {};
    return root.status(path, status) && S_ISDIR(status.st_mode);
}

bool FileUtils::makeParentDirectories(const foundation::RootFolder& root, std::string_view path)
{
    while (path.ends_with('/'))
        path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos || createDirectories(root, path.substr(0, slash));
}

bool FileUtils::addPackage(const std::string& path)
{
    return m_packages.add(path, m_packageKey);
}

void FileUtils::removeAllPackages()
{
    m_packages.clear();
}

void FileUtils::saveImageToPhotosAlbum(const std::string&, const void* bytes, size_t size)
{
    const auto* image = static_cast<const uint8_t*>(bytes);
    // Bytes that are not an image are not a picture the album could take;
    // the script interface reports nothing back either way.
    if (!image || !foundation::PhotoLibrary::imageExtension(image, size))
        return;
    foundation::PhotoChangeRequest request;
    request.imageData.assign(image, image + size);
    std::string error;
    if (!foundation::PhotoLibrary::shared().performChangesAndWait(request, error))
        logMessage(kLogWarning, "save image to photo album failed");
}

std::string getBundleResourcePath()
{
    return foundation::Bundle::mainBundle().resourcePath();
}

ByteBuffer readWholeFile(const std::string& path)
{
    return readAll(FileHandle(std::fopen(path.c_str(), "rb")));
}

ByteBuffer readBundleFile(const std::string& path)
{
    std::optional<std::string> full = bundlePath(path);
    return full ? readWholeFile(*full) : ByteBuffer {};
}

bool bundleHasFile(const std::string& path)
{
    std::optional<std::string> full = bundlePath(path);
    return full && isRegularFile(*full);
}

bool bundleHasDirectory(const std::string& path)
{
    std::optional<std::string> full = bundlePath(path);
    return full && isDirectoryPath(*full);
}

bool isRegularFile(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isDirectoryPath(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

bool isAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

bool makeParentDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    size_t end = path.size();
    if (path.back() == '/')
        --end;
    const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (slash == std::string::npos || slash == 0)
        return true;
    return FileUtils::createDirectories(path.substr(0, slash));
}

int64_t getModificationTime(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return static_cast<int64_t>(status.st_mtim.tv_sec);
}

} // namespace ostrel
