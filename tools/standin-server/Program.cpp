/*
 * Turns a command line into a running server: the options are parsed, the services are mounted on
 * one router, the port is opened and announced, and the event loop runs until a signal stops it.
 * Each step reports its own failure on the error stream and ends the start, so nothing is
 * announced unless all the steps before it succeeded. The channel and platform services share one
 * account model, and the IM service is tied into the platform service and the audio rooms.
 */
#include "tools/standin-server/Program.h"

#include "tools/standin-server/AccountBook.h"
#include "tools/standin-server/ChannelService.h"
#include "tools/standin-server/EchoService.h"
#include "tools/standin-server/ImService.h"
#include "tools/standin-server/Options.h"
#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/RequestLog.h"
#include "tools/standin-server/ResourceHost.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/TrtcRoomService.h"
#include "tools/standin-server/Server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

namespace standin {

namespace {

// Writes the port beside its final place and renames it there, so that a
// script waiting for the file never reads a half-written number.
bool writePortFile(const std::string& path, std::uint16_t port)
{
    // The temporary file lies in the same folder as the final one, so the rename stays within one
    // file system and replaces an older port file in a single step.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the file before it is renamed.
        std::ofstream file(temporary, std::ios::trunc);
        file << port << "\n";
        // A failed open or write leaves the stream in a failed state, so this one test after the
        // flush catches both.
        if (!file.flush())
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// Mounts the services in a fixed order and stops at the first failure, after writing the reason to
// err. The resource host is required; media, channel and platform are mounted only when their
// option is set, and IM and the audio rooms come only with the platform. On false the router may
// already hold some mounts, so the caller must give up the start.
bool mountServices(Router& router, const Options& options, std::ostream& err)
{
    std::error_code ec;
    ResourceRoot root(options.root, ec);
    if (ec) {
        err << "standin-server: cannot serve '" << options.root << "': " << ec.message() << "\n";
        return false;
    }
    auto host = std::make_unique<ResourceHost>(std::move(root), options.cacheControl);
    if (!router.mount(options.resourcePrefix, std::move(host))) {
        err << "standin-server: cannot mount the resource host at '" << options.resourcePrefix << "'\n";
        return false;
    }
    if (!options.media.empty()) {
        ResourceRoot media(options.media, ec);
        // The error is tested first, so a media folder that could not be opened is never mounted.
        if (ec || !router.mount("/media/", std::make_unique<ResourceHost>(std::move(media), options.cacheControl))) {
            err << "standin-server: cannot serve the media folder '" << options.media << "'\n";
            return false;
        }
    }
    // A resource prefix that is the echo prefix itself keeps the resources.
    (void)router.mount(std::string(kEchoPrefix), std::make_unique<EchoService>());
    // The channel knows the accounts the platform hands out: one account
    // model for the whole server.
    const auto accounts = std::make_shared<AccountBook>();
    if (!options.channelStrings.empty()) {
        ChannelServiceResult channel = loadChannelService(options.channelStrings, options.channelScenario, accounts);
        if (!channel.service) {
            err << "standin-server: " << channel.error << "\n";
            return false;
        }
        if (!mountChannelService(router, channel.service)) {
            err << "standin-server: cannot mount the channel module\n";
            return false;
        }
    }
    if (!options.platformScenario.empty()) {
        PlatformServiceResult platform = loadPlatformService(options.platformScenario, options.settings, accounts);
        if (!platform.service) {
            err << "standin-server: " << platform.error << "\n";
            return false;
        }
        if (!options.state.empty()) {
            // An empty text means success here. The state is attached before the platform is
            // mounted, so a state that cannot be kept ends the start.
            if (const std::string error = platform.service->keepIssuedStateIn(options.state); !error.empty()) {
                err << "standin-server: " << error << "\n";
                return false;
            }
        }
        if (!mountPlatformService(router, platform.service)) {
            err << "standin-server: cannot mount the platform module\n";
            return false;
        }
        // Reads the same scenario file as the platform and has three outcomes: an error ends the
        // start, a service is mounted, and neither of the two means that the server runs without
        // IM, the group push and the audio rooms.
        ImServiceResult im = loadImService(options.platformScenario);
        if (!im.error.empty()) {
            err << "standin-server: " << im.error << "\n";
            return false;
        }
        if (im.service && !mountImService(router, im.service)) {
            err << "standin-server: cannot mount the IM service\n";
            return false;
        }
        // The platform's system notices reach the groups through the IM
        // service's REST custom data.
        if (im.service) {
            // The callback holds its own shared pointer, so the IM service lives at least as long
            // as the callback does.
            platform.service->setGroupCustomDataPush(
                [service = im.service](const std::string& groupId, const std::string& data, const std::string& toUser) {
                    nlohmann::json body = { { "groupID", groupId }, { "data", data } };
                    // The recipient is added only when there is one, so the body has no "toUser"
                    // key otherwise.
                    if (!toUser.empty())
                        body["toUser"] = toUser;
                    return service->groupControl("groupCustomData", body);
                });
            platform.service->setImService(im.service);
        }
        // The audio rooms check the IM service's signatures.
        if (im.service && !mountTrtcRoomService(router, std::make_shared<TrtcRoomService>(im.scenario))) {
            err << "standin-server: cannot mount the audio room service\n";
            return false;
        }
    }
    return true;
}

// Returns 1 when a step of the start fails and 0 once the event loop has ended. The router and the
// log are declared before the server, so they are destroyed after it.
int serve(const Options& options, std::ostream& out, std::ostream& err)
{
    Router router;
    if (!mountServices(router, options, err))
        return 1;
    RequestLog log(err, options.quiet ? RequestLog::Verbosity::Quiet : RequestLog::Verbosity::PerRequest);
    Server server(router, log);
    if (const auto ec = server.listen(options.port)) {
        err << "standin-server: cannot listen on 127.0.0.1:" << options.port << ": " << ec.message() << "\n";
        return 1;
    }
    // Comes after listening has succeeded, so the file never names a port that was not opened. The
    // number is asked of the server, not taken from the options.
    if (!options.portFile.empty() && !writePortFile(options.portFile, server.port())) {
        err << "standin-server: cannot write the port to '" << options.portFile << "'\n";
        return 1;
    }
    // The stream is flushed with the line, so a program reading it through a pipe sees it at once
    // and not when a buffer fills.
    out << "listening on 127.0.0.1:" << server.port() << std::endl;

    // The signals are waited for on the server's own context, so the handler runs inside the event
    // loop as ordinary code and may call what a raw signal handler must not.
    boost::asio::signal_set signals(server.context(), SIGINT, SIGTERM);
    signals.async_wait([&server](const boost::system::error_code& ec, int) {
        // An error means that the wait was cancelled, not that a signal came.
        if (!ec)
            server.stop();
    });
    server.run();
    return 0;
}

} // namespace

int runProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const OptionsResult parsed = parseOptions(arguments);
    if (!parsed.options) {
        // The usage goes to err after a mistake but to out when it was asked for, so that help can
        // be piped.
        err << "standin-server: " << parsed.error << "\n" << usageText();
        return 2;
    }
    if (parsed.options->help) {
        out << usageText();
        return 0;
    }
    // Boost reports some failures (resources exhausted, a broken system call)
    // only by throwing; none of them may escape the program's entry.
    try {
        return serve(*parsed.options, out, err);
    } catch (const std::exception& exception) {
        err << "standin-server: " << exception.what() << "\n";
        return 1;
    }
}

} // namespace standin
