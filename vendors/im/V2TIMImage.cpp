#include "vendors/im/V2TIMImage.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/UrlSession.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace vendors::im {

namespace {

// The IM SDK's code for a download that did not give the file.
constexpr int kImageDownloadFailed = 6002;

int32_t imageIntOf(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int32_t>() : 0;
}

// Collects one image download and writes the file when it is whole. Its
// calls come on the main queue.
class ImageDownload final : public foundation::UrlSessionDelegate {
public:
    ImageDownload(std::string path, V2TIMImage::ProgressBlock progress, std::function<void()> succ,
        std::function<void(int, const std::string&)> fail)
        : m_path(std::move(path))
        , m_progress(std::move(progress))
        , m_succ(std::move(succ))
        , m_fail(std::move(fail))
    {
    }

    void didReceiveResponse(foundation::UrlSessionTask&, const foundation::UrlResponse& response) override
    {
        m_status = response.statusCode;
        m_expected = response.expectedContentLength > 0 ? response.expectedContentLength : 0;
    }
    void didReceiveData(foundation::UrlSessionTask&, const uint8_t* data, size_t size) override
    {
        m_body.append(reinterpret_cast<const char*>(data), size);
        if (m_progress)
            m_progress(static_cast<int64_t>(m_body.size()), m_expected);
    }
    void didComplete(foundation::UrlSessionTask&, const std::optional<foundation::UrlError>& error) override
    {
        if (error)
            return failWith(error->message);
        if (m_status != 200)
            return failWith("the image is not on the service (HTTP " + std::to_string(m_status) + ")");
        foundation::FileError writeError;
        if (!foundation::writeFileAtomically(m_path, m_body, writeError, 0644))
            return failWith("the image cannot be written: " + writeError.message);
        if (m_succ)
            m_succ();
    }

private:
    void failWith(const std::string& desc)
    {
        if (m_fail)
            m_fail(kImageDownloadFailed, desc);
    }

    std::string m_path;
    V2TIMImage::ProgressBlock m_progress;
    std::function<void()> m_succ;
    std::function<void(int, const std::string&)> m_fail;
    long m_status = 0;
    int64_t m_expected = 0;
    std::string m_body;
};

} // namespace

void V2TIMImage::downloadImage(const std::string& path, ProgressBlock progress, std::function<void()> succ,
    std::function<void(int code, const std::string& desc)> fail) const
{
    auto delegate = std::make_shared<ImageDownload>(path, std::move(progress), std::move(succ), std::move(fail));
    std::shared_ptr<foundation::UrlSession> session
        = foundation::UrlSession::create({}, delegate, foundation::mainDelegateQueue());
    // The running task holds the session, and the session its delegate, until
    // the completion has been delivered.
    session->dataTask(foundation::UrlRequest { url, "GET", {}, {}, {} })->resume();
}

V2TIMImage V2TIMImage::fromJson(const nlohmann::json& image)
{
    V2TIMImage result;
    if (!image.is_object())
        return result;
    if (image.contains("uuid") && image["uuid"].is_string())
        result.uuid = image["uuid"];
    if (image.contains("url") && image["url"].is_string())
        result.url = image["url"];
    const int32_t type = imageIntOf(image, "type");
    if (type == V2TIM_IMAGE_TYPE_THUMB || type == V2TIM_IMAGE_TYPE_LARGE)
        result.type = static_cast<V2TIMImageType>(type);
    result.size = imageIntOf(image, "size");
    result.width = imageIntOf(image, "width");
    result.height = imageIntOf(image, "height");
    return result;
}

nlohmann::json V2TIMImage::toJson() const
{
    return { { "uuid", uuid }, { "type", static_cast<int>(type) }, { "size", size }, { "width", width },
        { "height", height }, { "url", url } };
}

} // namespace vendors::im
