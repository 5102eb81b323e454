/*
 * Adds pictures to the album folder. performChanges runs performChangesAndWait on the calling
 * thread and posts only the outcome to the main run loop. performChangesAndWait checks access,
 * recognises the format from the leading bytes with imageExtension, and then lets writeNewPicture
 * create the file, so denied access or unknown data creates no folder. Calls share the access
 * setting and the sequence counter used in file names.
 */
#include "os/foundation/PhotoLibrary.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {
namespace {

bool writeAll(int descriptor, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t count = write(descriptor, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

// Writes a new file (never replacing one) in the album.
bool writeNewPicture(const uint8_t* bytes, size_t size, const char* extension, std::string& error)
{
    static std::atomic<unsigned> sequence { 0 };
    const std::string folder = PhotoLibrary::albumDirectory();
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = "cannot create the album: " + code.message();
        return false;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Each try takes the next sequence number while the time stays fixed: IMG_1700000000000_4.png,
    // then IMG_1700000000000_5.png. Only a taken name is retried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path
            = folder + "/IMG_" + std::to_string(millis) + "_" + std::to_string(sequence++) + "." + extension;
        // O_EXCL makes the check for an existing name and the creation one step, so a file made by
        // another writer is not overwritten.
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0) {
            error = std::string("cannot write to the album: ") + std::strerror(errno);
            return false;
        }
        const bool written = writeAll(descriptor, bytes, size);
        // Closed whether or not the write worked. A close error can report a late write failure,
        // so it also leads to removing the file.
        const bool closed = ::close(descriptor) == 0;
        if (written && closed)
            return true;
        unlink(path.c_str());
        error = "cannot write to the album";
        return false;
    }
    error = "no free name in the album";
    return false;
}

} // namespace

PhotoLibrary& PhotoLibrary::shared()
{
    static PhotoLibrary library;
    return library;
}

std::string PhotoLibrary::albumDirectory()
{
    return libraryDirectory() + "/PhotoAlbum";
}

const char* PhotoLibrary::imageExtension(const uint8_t* bytes, size_t size)
{
    const auto startsWith = [&](const char* signature, size_t length, size_t at = 0) {
        // The length test comes first, so memcmp does not read past short data.
        return size >= at + length && std::memcmp(bytes + at, signature, length) == 0;
    };
    if (!bytes)
        return nullptr;
    if (startsWith("\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (startsWith("\xff\xd8\xff", 3))
        return "jpg";
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6))
        return "gif";
    if (startsWith("BM", 2))
        return "bmp";
    // RIFF also wraps other formats, such as WAV, so the tag at offset 8 decides; a match needs at
    // least 12 bytes.
    if (startsWith("RIFF", 4) && startsWith("WEBP", 4, 8))
        return "webp";
    return nullptr;
}

bool PhotoLibrary::performChangesAndWait(const PhotoChangeRequest& request, std::string& error)
{
    if (access() == PhotoLibraryAccess::Denied) {
        error = "access to the photo library is denied";
        return false;
    }
    const uint8_t* bytes = request.imageData.data();
    const size_t size = request.imageData.size();
    const char* extension = imageExtension(bytes, size);
    if (!extension) {
        error = "the data is not an image";
        return false;
    }
    error.clear();
    return writeNewPicture(bytes, size, extension, error);
}

void PhotoLibrary::performChanges(const PhotoChangeRequest& request, Completion completion)
{
    std::string error;
    const bool success = performChangesAndWait(request, error);
    if (!completion)
        return;
    // The lambda owns copies of the outcome, because it may run after this method has returned.
    RunLoop::main().post([completion = std::move(completion), success, error] { completion(success, error); });
}

} // namespace foundation
