/*
 * Gives network tests their surroundings: a temporary work directory, a task system, a loopback
 * server and a record of the board lines. A test makes a Network and a request, and start hands
 * the request over with a RecordingCallback that writes into a shared Outcome. The outcome of an
 * asynchronous request fills in while runUntil runs completions on the test's thread, so a test
 * that merely sleeps sees no progress. SetUp and TearDown change process-wide objects, so two such
 * fixtures must not be alive at once.
 */
#pragma once

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/net/Network.h"
#include "engine/net/RequestCallback.h"
#include "engine/net/RequestInfo.h"
#include "engine/net/ResourceCache.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

// What one request's callback heard, kept beyond the callback's deletion.
struct Outcome {
    std::vector<std::string> events; // "header 200", "file", "data", "error", "timeout", "abort"
    std::string headersJson;
    // Stays -1 until a header arrives.
    int status = -1;
    std::string path;
    std::string data;
    bool arrayBuffer = false;
    std::string resultJson;
    // Counted rather than flagged so that a second ending shows.
    int finalCalls = 0;
    int64_t progressLoaded = 0;
    bool callbackDeleted = false;

    [[nodiscard]] bool done() const { return finalCalls > 0; }
};

// The five endings, file, data, error, timeout and abort, pass through finalCall; headers and
// progress do not, so neither makes an outcome done.
class RecordingCallback : public RequestCallback {
public:
    explicit RecordingCallback(std::shared_ptr<Outcome> outcome)
        : m_outcome(std::move(outcome))
    {
    }
    ~RecordingCallback() override { m_outcome->callbackDeleted = true; }

    void onFileLoaded(const RequestInfo&, const std::string& path) override
    {
        finalCall("file");
        m_outcome->path = path;
    }
    void onDataLoaded(const RequestInfo&, const uint8_t* data, size_t size, bool arrayBuffer) override
    {
        finalCall("data");
        // Copies the bytes, so the outcome does not depend on the buffer once this call is over.
        m_outcome->data.assign(reinterpret_cast<const char*>(data), size);
        m_outcome->arrayBuffer = arrayBuffer;
    }
    void onError(const std::string& json) override
    {
        finalCall("error");
        m_outcome->resultJson = json;
    }
    void onTimeout(const std::string& json) override
    {
        finalCall("timeout");
        m_outcome->resultJson = json;
    }
    void onHeader(const std::string& json, int status) override
    {
        m_outcome->events.push_back("header " + std::to_string(status));
        m_outcome->headersJson = json;
        m_outcome->status = status;
    }
    void onProgress(int64_t loaded, int64_t) override { m_outcome->progressLoaded = loaded; }
    void onAbort() override { finalCall("abort"); }

private:
    void finalCall(const char* name)
    {
        m_outcome->events.push_back(name);
        ++m_outcome->finalCalls;
    }

    std::shared_ptr<Outcome> m_outcome;
};

// Returns an empty string for a file that cannot be opened, so a test that expects empty text must
// check existence by itself.
inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A work directory of its own, the runtime's completion queue, the loopback
// server and the board lines, for tests that drive a Network.
class NetworkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ostrel-network-XXXXXX";
        // mkdtemp writes the unique name over the X's, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_temp = pattern;
        FileUtils::shared().setWorkDirectory(m_temp + "/work");
        ASSERT_TRUE(m_taskSystem.start());
        // The hook holds this fixture's address, so TearDown has to take it out before the fixture
        // dies.
        setFpsBoardHook([this](const std::string& text, int type) {
            m_boardLines.push_back(std::to_string(type) + " " + text);
        });
#if defined(OSTREL_HAS_TEST_HTTP_SERVER)
        ASSERT_TRUE(m_server.isListening());
#endif
    }

    void TearDown() override
    {
        setFpsBoardHook(nullptr);
        // The task system goes down before the file settings and the directory its work may still
        // use.
        AsyncTaskSystem::shutdown();
        FileUtils::shared().reset();
        clearOptions();
        std::error_code ignored;
        std::filesystem::remove_all(m_temp, ignored);
    }

    // A started Network for one "run" of the game at the server's index page.
    std::unique_ptr<Network> makeNetwork()
    {
        auto network = std::make_unique<Network>(0);
        network->setPreloadPath();
#if defined(OSTREL_HAS_TEST_HTTP_SERVER)
        network->resourceCache().setGameUrl(m_server.url("/index.html"));
#endif
        return network;
    }

    // A timeout of 0 leaves the Network's default timeout in force.
    static std::unique_ptr<RequestInfo> makeRequest(std::string url, uint32_t type = kRequestCachedGet,
        uint64_t timeout = 0)
    {
        auto request = std::make_unique<RequestInfo>();
        request->url = std::move(url);
        request->type = type;
        request->timeout = timeout;
        return request;
    }

    // Starts an asynchronous request; the outcome fills in as completions run.
    std::shared_ptr<Outcome> start(Network& network, std::unique_ptr<RequestInfo> request, int* handle = nullptr)
    {
        auto outcome = std::make_shared<Outcome>();
        // Gives a positive handle for a transfer and -1 when the cache answers.
        int result = network.requestCached(std::move(request), std::make_unique<RecordingCallback>(outcome));
        if (handle)
            *handle = result;
        return outcome;
    }

    // Runs the script thread's completions until `done` or a generous limit.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(15))
    {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            m_taskSystem.runCompletions();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Looks once more, since a condition such as the server's request count can turn true
        // during the last sleep.
        return done();
    }

    // Runs a request to its end.
    std::shared_ptr<Outcome> load(Network& network, std::unique_ptr<RequestInfo> request)
    {
        auto outcome = start(network, std::move(request));
        // ASSERT needs a void function, so after a timeout the unfinished outcome is still
        // returned and the caller's own checks go on with it.
        EXPECT_TRUE(runUntil([&] { return outcome->done(); }));
        return outcome;
    }

    std::string m_temp;
    AsyncTaskSystem m_taskSystem;
    // Each entry is the type, a space and the text, such as "2 Network Timeout: " and the URL.
    std::vector<std::string> m_boardLines;
#if defined(OSTREL_HAS_TEST_HTTP_SERVER)
    TestHttpServer m_server;
#endif
};

} // namespace ostrel::test
