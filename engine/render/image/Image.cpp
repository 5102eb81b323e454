#include "engine/render/image/Image.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Base64.h"
#include "engine/base/FileName.h"
#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptValue.h"

#include <memory>
#include <vector>

namespace ostrel {

namespace {

// Image ids; only the main thread makes images.
uint32_t g_nextImageId = 1;
uint32_t g_nextPictureSerial = 1;

void logLoadFailure(const std::string& reason)
{
    logMessage(kLogError, "%s%s", "Could not load image ", reason.c_str());
}

bool isListed(const Image* image, uint32_t id)
{
    ImageSystem* images = currentImageSystem();
    return images && images->find(id) == image;
}

} // namespace

// What one load hands between the main thread and its worker. The worker
// never touches the image itself: it fills `bytes` and `info`, and the
// completion applies them on the main thread.
struct Image::LoadTask {
    enum class Kind { Bytes, Path };
    Kind kind;
    std::string source;
    // The image's load count when this load started; only the newest load
    // may change the picture.
    uint32_t sequence = 0;
    std::vector<uint8_t> bytes;
    std::optional<ImageInfo> info;

    // Worker side of a data load: decode the payload and read its info.
    void loadInfoFromData()
    {
        const std::string_view payload = extractDataUrlPayload(source);
        if (payload.empty())
            return;
        bytes = base64Decode(payload);
        std::string reason;
        info = readImageInfo(bytes.data(), bytes.size(), reason);
        if (!info)
            logLoadFailure(reason);
    }

    // Worker side of a file load: the info from the file on disk, else from
    // the bytes FileUtils finds (packages, the bundle).
    void loadInfoFromFile()
    {
        if (!FileUtils::shared().isFileExist(source)) {
            logMessage(kLogDebug, "------>>>>>>>>> %s", source.c_str());
            return;
        }
        std::string reason;
        info = readImageInfoFromFile(source, reason);
        if (!info) {
            const ByteBuffer file = FileUtils::shared().readFile(source, FileReadMode::Binary);
            if (!file.isEmpty())
                info = readImageInfo(file.data(), static_cast<size_t>(file.size()), reason);
        }
        if (!info)
            logLoadFailure(reason);
    }
};

Image::Image()
    : m_imageId(g_nextImageId++)
{
    addToImageSystem(this, m_imageId);
    m_listed = isListed(this, m_imageId);
}

Image::~Image()
{
    releaseTexture();
    releaseSource();
    if (m_listed)
        removeFromImageSystem(this, m_imageId);
}

void Image::createScriptObject(JSContextRef context)
{
    makeWrapper(context, kImageClass, this);
}

void Image::loadByBase64(const std::string& text)
{
    // Network images reach the element through the resource cache and then
    // come here as files.
    if (isHttpUrl(text))
        return;
    startLoad(std::make_shared<LoadTask>(LoadTask { LoadTask::Kind::Bytes, text, 0, {}, {} }));
}

void Image::loadByPath(const std::string& path)
{
    if (isHttpUrl(path))
        return;
    startLoad(std::make_shared<LoadTask>(LoadTask { LoadTask::Kind::Path, path, 0, {}, {} }));
}

void Image::startLoad(std::shared_ptr<LoadTask> task)
{
    m_loaded = false;
    task->sequence = ++m_loadSequence;
    protect();
    AsyncTaskSystem::post(
        [this, task](void*) { finishLoad(*task); },
        nullptr,
        [task] {
            if (task->kind == LoadTask::Kind::Bytes)
                task->loadInfoFromData();
            else
                task->loadInfoFromFile();
        });
}

void Image::finishLoad(LoadTask& task)
{
    // Workers may finish loads out of order. A load that a newer one has
    // replaced neither changes the picture nor reports anything; the newer
    // load does both.
    if (task.sequence != m_loadSequence) {
        unprotect();
        return;
    }
    bool success = false;
    if (task.info && task.kind == LoadTask::Kind::Bytes && !task.bytes.empty()) {
        success = setInfo(task.bytes.data(), task.bytes.size(), *task.info);
        if (success)
            m_state = kStateBytes;
    } else if (task.info && task.kind == LoadTask::Kind::Path && !task.source.empty()) {
        success = setInfo(nullptr, 0, *task.info);
        if (success) {
            m_path = task.source;
            m_state = kStatePath;
        }
    }
    // A load that failed leaves the earlier picture in place and still
    // reports its own failure.
    fireLoadEvent(success);
}

void Image::fireLoadEvent(bool success)
{
    if (success)
        m_loaded = true;
    callMethod(ScriptValueType::Undefined, success ? "onload" : "onerror", 0, nullptr);
    // Last: this may drop the final reference.
    unprotect();
}

bool Image::setInfo(const uint8_t* bytes, size_t length, const ImageInfo& info)
{
    if (info.channels > 4)
        return false;
    ByteBuffer data;
    if (bytes && length > 0 && !data.assign(bytes, length))
        return false;
    // The new picture replaces the old one whole: source, size and the
    // texture made from the old pixels.
    releaseSource();
    releaseTexture();
    m_data = std::move(data);
    m_pictureSerial = g_nextPictureSerial++;
    m_width = info.width;
    m_height = info.height;
    m_channels = info.channels;
    m_pixelFormat = pixelFormatForChannels(info.channels);
    return true;
}

void Image::dispose()
{
    releaseSource();
    if (m_listed)
        removeFromImageSystem(this, m_imageId);
    m_listed = false;
}

void Image::releaseTexture()
{
    if (m_texture != -1)
        cachedDeleteTexture(static_cast<GLuint>(m_texture));
    m_texture = -1;
}

void Image::releaseSource()
{
    m_data.clear();
    m_width = 0;
    m_height = 0;
    m_channels = 0;
    m_pixelFormat = 0;
    m_path.clear();
    m_state = kStateEmpty;
}

std::optional<DecodedImage> Image::decodePixels(GLenum type, int32_t channels, bool premultiply, bool flipY) const
{
    if (m_state == kStatePath)
        return decodeImageFromFile(m_path, type, channels, premultiply, flipY);
    if (m_data.isEmpty())
        return std::nullopt;
    return decodeImageFromMemory(m_data.data(), static_cast<size_t>(m_data.size()), type, channels, premultiply, flipY);
}

GLenum Image::format() const
{
    const PixelFormatInfo* info = pixelFormatInfo(m_pixelFormat);
    return info ? info->format : GL_INVALID_VALUE;
}

GLenum Image::internalFormat() const
{
    const PixelFormatInfo* info = pixelFormatInfo(m_pixelFormat);
    return info ? info->internalFormat : GL_INVALID_VALUE;
}

GLenum Image::type() const
{
    const PixelFormatInfo* info = pixelFormatInfo(m_pixelFormat);
    return info ? info->type : GL_INVALID_VALUE;
}

namespace {

JSValueRef imageWidth(Image& self, JSContextRef context) { return scriptNumber(context, self.width()); }
JSValueRef imageHeight(Image& self, JSContextRef context) { return scriptNumber(context, self.height()); }
JSValueRef imageIsCompressed(Image& self, JSContextRef context) { return scriptBoolean(context, self.isCompressed()); }
JSValueRef imageImageId(Image& self, JSContextRef context) { return scriptNumber(context, self.imageId()); }

JSValueRef imageLoadByBase64(Image& self, const ScriptArguments& arguments)
{
    self.loadByBase64(arguments.string(0));
    return nullptr;
}

JSValueRef imageLoadByPath(Image& self, const ScriptArguments& arguments)
{
    self.loadByPath(arguments.string(0));
    return nullptr;
}

JSValueRef imageDispose(Image& self, const ScriptArguments&)
{
    self.dispose();
    return nullptr;
}

ScriptObject* newImage(const ScriptArguments&)
{
    return new Image();
}

constexpr ScriptFunctionEntry kImageFunctions[] = {
    { "loadByBase64", ScriptBinding::method<Image, kImageClass, &imageLoadByBase64> },
    { "loadByPath", ScriptBinding::method<Image, kImageClass, &imageLoadByPath> },
    { "dispose", ScriptBinding::method<Image, kImageClass, &imageDispose> },
};

constexpr ScriptPropertyEntry kImageProperties[] = {
    { "width", ScriptBinding::getter<Image, kImageClass, &imageWidth>, nullptr },
    { "height", ScriptBinding::getter<Image, kImageClass, &imageHeight>, nullptr },
    { "isCompressed", ScriptBinding::getter<Image, kImageClass, &imageIsCompressed>, nullptr },
    { "imageId", ScriptBinding::getter<Image, kImageClass, &imageImageId>, nullptr },
};

} // namespace

constinit const ScriptClass kImageClass { "Image", nullptr, kImageFunctions, kImageProperties,
    ScriptBinding::constructor<kImageClass, &newImage> };

} // namespace ostrel
