/*
 * Runs one URL request and hands the whole answer to a completion. startDataTask records the
 * request in the transcript, then gives a new session a delegate that collects response, bytes and
 * error until didComplete passes them on. sendSynchronousRequest takes the same path, but blocks
 * the calling thread until the completion has stored the result. decodeFormBody splits form bodies
 * into named fields, which lets the transcript mask them by name.
 */
#include "os/foundation/UrlDataTask.h"

#include "os/foundation/Transcript.h"

#include <cctype>
#include <condition_variable>
#include <mutex>

namespace foundation {

namespace {

// Returns -1 for a character that is not a hex digit, which percentDecode uses as its test.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes form text: "%41+b" gives "A b". A percent sign without two hex digits after it, as in
// "5%" or "%zz", is kept as it stands.
std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void recordRequest(const UrlRequest& request, const std::optional<nlohmann::json>& entry)
{
    Transcript& transcript = Transcript::shared();
    if (!transcript.isOpen())
        return;
    // A given entry replaces the description built below; record still masks it.
    if (entry) {
        transcript.record("http", *entry);
        return;
    }
    nlohmann::json fields = { { "method", request.method.empty() ? "GET" : request.method },
        { "url", transcript.maskedText(request.url) } };
    const std::string type = request.value("Content-Type").value_or("");
    // Found as a substring, so a type followed by "; charset=..." matches too. A raw body such as
    // "token=x" has no "?" for maskQuery to find; as a member named "token" it is masked.
    if (type.find("application/x-www-form-urlencoded") != std::string::npos)
        fields["fields"] = decodeFormBody(request.body);
    transcript.record("http", fields);
}

// Gathers one task's answer and follows its redirects. One per task: the
// session it belongs to carries only that task.
class DataTaskDelegate final : public UrlSessionDelegate {
public:
    DataTaskDelegate(UrlDataCompletion completion, std::function<bool(const std::string&)> redirectDecision)
        : m_completion(std::move(completion))
        , m_redirectDecision(std::move(redirectDecision))
    {
    }

    bool shouldFollowRedirect(UrlSessionTask&, const UrlResponse&, const std::string& location) override
    {
        // Counts redirects already followed. The flag is needed because a refusal alone is not an
        // error; didComplete turns it into one.
        if (m_redirects >= kMaxRedirects) {
            m_tooManyRedirects = true;
            return false;
        }
        // A refusal by the caller's decision leaves the flag unset, so didComplete adds no error
        // for it.
        if (m_redirectDecision && !m_redirectDecision(location))
            return false;
        ++m_redirects;
        // A location outside http and https is followed too, so that the
        // session refuses it with its unsupported-URL error instead of the
        // 3xx arriving as an answer.
        return true;
    }
    void didReceiveResponse(UrlSessionTask&, const UrlResponse& response) override
    {
        m_result.response = response;
        // Each response starts an empty body, so bytes received before it do not mix with its own.
        m_result.data.clear();
    }
    void didReceiveData(UrlSessionTask&, const uint8_t* data, size_t size) override
    {
        m_result.data.append(reinterpret_cast<const char*>(data), size);
    }
    void didComplete(UrlSessionTask&, const std::optional<UrlError>& error) override
    {
        m_result.error = error;
        // An error reported by the session takes precedence over the redirect limit.
        if (!error && m_tooManyRedirects)
            m_result.error = UrlError { kUrlErrorHTTPTooManyRedirects, "too many HTTP redirects" };
        // The member is emptied before the call, so the completion runs at most once, and whatever
        // it captured is released when this local goes.
        if (auto completion = std::exchange(m_completion, nullptr))
            completion(m_result);
    }

private:
    UrlDataCompletion m_completion;
    std::function<bool(const std::string&)> m_redirectDecision;
    UrlDataResult m_result;
    int m_redirects = 0;
    bool m_tooManyRedirects = false;
};

} // namespace

std::shared_ptr<UrlSessionTask> startDataTask(UrlRequest request, UrlDataCompletion completion, UrlDataTaskOptions options)
{
    // Must come before the request is moved into the task below.
    recordRequest(request, options.transcriptEntry);
    DelegateQueue queue = options.queue ? std::move(options.queue) : mainDelegateQueue();
    auto delegate = std::make_shared<DataTaskDelegate>(std::move(completion), std::move(options.redirectDecision));
    auto session = UrlSession::create({}, delegate, std::move(queue));
    auto task = session->dataTask(std::move(request));
    task->resume();
    // The task keeps its session and the session its delegate; nothing
    // points back, so all three go once the completion has run.
    return task;
}

UrlDataResult sendSynchronousRequest(UrlRequest request, std::optional<nlohmann::json> transcriptEntry)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<UrlDataResult> result;
    };
    // Shared with the completion, because the transfer thread may still be using the mutex and
    // condition when this thread wakes and returns.
    auto wait = std::make_shared<Wait>();
    UrlDataTaskOptions options;
    // The delegate calls run on the transfer thread itself; they only gather
    // the answer and wake this thread.
    options.queue = [](std::function<void()> block) { block(); };
    options.transcriptEntry = std::move(transcriptEntry);
    startDataTask(std::move(request), [wait](const UrlDataResult& result) {
        std::lock_guard lock(wait->mutex);
        wait->result = result;
        wait->done.notify_all();
    }, std::move(options));
    std::unique_lock lock(wait->mutex);
    // The predicate also covers an answer that came before the wait began. There is no time limit
    // here: the call returns only once the completion has run.
    wait->done.wait(lock, [&] { return wait->result.has_value(); });
    return std::move(*wait->result);
}

// Splits on "&" before decoding, so an encoded "%26" stays inside its value. Empty pairs are
// skipped, a name without "=" gets an empty value and the last of repeated names wins:
// "a=1&&b&a=2" gives {"a": "2", "b": ""}.
nlohmann::json decodeFormBody(const std::string& body)
{
    nlohmann::json fields = nlohmann::json::object();
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        std::string_view pair(body.data() + start, end - start);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            // Without an equals sign the count is npos, so substr takes the whole pair as the
            // name.
            std::string name = percentDecode(pair.substr(0, equals));
            std::string value = equals == std::string_view::npos ? std::string() : percentDecode(pair.substr(equals + 1));
            fields[name] = value;
        }
        // After the last pair this is one past the body's size, which ends the loop.
        start = end + 1;
    }
    return fields;
}

} // namespace foundation
