/*
 * Downloads one URL into memory and writes it to a file once the transfer has ended well. Each
 * call gets its own delegate, which notes the status and expected size, gathers the body while
 * reporting progress, and settles the outcome on completion. Transport errors, statuses other than
 * 200 and write errors all reach the fail block with the same code and differ only in their
 * description.
 */
#include "vendors/im/ImMediaDownload.h"

#include "os/foundation/FileIO.h"
#include "os/foundation/UrlSession.h"

#include <memory>

namespace vendors::im {

namespace {

// The IM SDK's code for a download that did not give the file.
constexpr int kMediaDownloadFailed = 6002;

// Collects one download and writes the file when it is whole. Its
// calls come on the main queue.
class MediaDownload final : public foundation::UrlSessionDelegate {
public:
    MediaDownload(std::string path, std::string what, ImDownloadProgress progress, std::function<void()> succ,
        std::function<void(int, const std::string&)> fail)
        : m_path(std::move(path))
        , m_what(std::move(what))
        , m_progress(std::move(progress))
        , m_succ(std::move(succ))
        , m_fail(std::move(fail))
    {
    }

    void didReceiveResponse(foundation::UrlSessionTask&, const foundation::UrlResponse& response) override
    {
        m_status = response.statusCode;
        // An unknown or negative length becomes 0, the value progress uses for an unknown total.
        m_expected = response.expectedContentLength > 0 ? response.expectedContentLength : 0;
    }
    void didReceiveData(foundation::UrlSessionTask&, const uint8_t* data, size_t size) override
    {
        m_body.append(reinterpret_cast<const char*>(data), size);
        // Reports the running total, not the size of this piece: pieces of 300 and 200 bytes out
        // of 1000 give 300, then 500. The body of an error reply is counted too, since the status
        // is judged only at completion.
        if (m_progress)
            m_progress(static_cast<int64_t>(m_body.size()), m_expected);
    }
    void didComplete(foundation::UrlSessionTask&, const std::optional<foundation::UrlError>& error) override
    {
        // The transport error is checked first, because the status may still be 0 or belong to a
        // reply that broke off midway.
        if (error)
            return failWith(error->message);
        // Only 200 counts, so an error page's body is dropped and never reaches the file.
        if (m_status != 200)
            return failWith("the " + m_what + " is not on the service (HTTP " + std::to_string(m_status) + ")");
        foundation::FileError writeError;
        if (!foundation::writeFileAtomically(m_path, m_body, writeError, 0644))
            return failWith("the " + m_what + " cannot be written: " + writeError.message);
        if (m_succ)
            m_succ();
    }

private:
    void failWith(const std::string& desc)
    {
        if (m_fail)
            m_fail(kMediaDownloadFailed, desc);
    }

    std::string m_path;
    std::string m_what;
    ImDownloadProgress m_progress;
    std::function<void()> m_succ;
    std::function<void(int, const std::string&)> m_fail;
    long m_status = 0;
    int64_t m_expected = 0;
    std::string m_body;
};

} // namespace

void downloadImMedia(const std::string& url, const std::string& path, const std::string& what,
    ImDownloadProgress progress, std::function<void()> succ, std::function<void(int code, const std::string& desc)> fail)
{
    // The blocks move into the delegate, which must outlive this function because the transfer
    // ends after it returns.
    auto delegate
        = std::make_shared<MediaDownload>(path, what, std::move(progress), std::move(succ), std::move(fail));
    std::shared_ptr<foundation::UrlSession> session
        = foundation::UrlSession::create({}, delegate, foundation::mainDelegateQueue());
    // The running task holds the session, and the session its delegate, until
    // the completion has been delivered.
    session->dataTask(foundation::UrlRequest { url, "GET", {}, {}, {} })->resume();
}

} // namespace vendors::im
