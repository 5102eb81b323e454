#pragma once

#include "tools/standin-server/ImService.h"
#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/Server.h"

#include "os/foundation/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace imtest {

// The stand-in server with the IM service, in process on a loopback port of
// its own thread, and the setting that points the IM SDK at it.
class InProcessImServer {
public:
    // clock, when given, is the service's clock in seconds since 1970.
    explicit InProcessImServer(nlohmann::json scenario, std::function<int64_t()> clock = nullptr)
        : m_service(std::make_shared<standin::ImService>(std::move(scenario)))
    {
        if (clock)
            m_service->setClock(std::move(clock));
        m_mounted = standin::mountImService(m_router, m_service);
        m_listenError = m_server.listen(0);
        if (!m_listenError)
            m_thread = std::thread([this] { m_server.run(); });
        foundation::Settings::shared().setOverride("im.serviceUrl", url());
    }
    ~InProcessImServer()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
        foundation::Settings::shared().removeAllOverrides();
    }
    InProcessImServer(const InProcessImServer&) = delete;
    InProcessImServer& operator=(const InProcessImServer&) = delete;

    bool ready() const { return m_mounted && !m_listenError; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_server.port()) + "/im/ws"; }
    standin::ImService& service() { return *m_service; }
    const std::shared_ptr<standin::ImService>& sharedService() const { return m_service; }

    // A control request as a test or a script would send it; the status.
    unsigned control(const std::string& operation, const std::string& body)
    {
        standin::Request request { standin::http::verb::post, std::string(standin::kImControlPrefix) + operation, 11 };
        // As an HTTP client names the server it reached.
        request.set(standin::http::field::host, "127.0.0.1:" + std::to_string(m_server.port()));
        request.body() = body;
        request.prepare_payload();
        return standin::statusOf(m_router.route(request));
    }

    // The control endpoint's state, as a script would read it.
    nlohmann::json state()
    {
        standin::Request request { standin::http::verb::get, std::string(standin::kImControlPrefix) + "state", 11 };
        const standin::Response response = m_router.route(request);
        const auto* text = std::get_if<standin::StringResponse>(&response);
        return text ? nlohmann::json::parse(text->body(), nullptr, false) : nlohmann::json();
    }

private:
    std::shared_ptr<standin::ImService> m_service;
    standin::Router m_router;
    standin::RequestLog m_log { std::cerr, standin::RequestLog::Verbosity::Quiet };
    standin::Server m_server { m_router, m_log };
    bool m_mounted = false;
    std::error_code m_listenError;
    std::thread m_thread;
};

} // namespace imtest
