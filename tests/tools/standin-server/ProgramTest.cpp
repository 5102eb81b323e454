#include "HttpTestClient.h"
#include "RunningServer.h"
#include "TempFolder.h"

#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/PlatformTouchModel.h"
#include "tools/standin-server/Program.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace standin::test {
namespace {

// The built stand-in server as a child process.
class ChildServer : public testsupport::ChildProcess {
public:
    // The child's stderr goes to a file, so a test can compare the log after the process has ended
    // or add it to a failure message.
    ChildServer(std::vector<std::string> arguments, const std::filesystem::path& stderrFile)
        : ChildProcess(withProgram(std::move(arguments)), stderrFile)
    {
    }

private:
    // Static because its result is an argument of the base class constructor, when there is no
    // finished object to call a member on. The program's path goes first and the options follow.
    static std::vector<std::string> withProgram(std::vector<std::string> arguments)
    {
        std::vector<std::string> all { STANDIN_SERVER_PROGRAM };
        all.insert(all.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
        return all;
    }
};

// A file that cannot be opened reads as empty text, so a result of "" does not prove that the file
// exists.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(Program, AnnouncesItsPortServesAndStopsCleanlyOnSignals)
{
    // Pairing each signal with one logging mode covers both signals and both modes in two runs.
    struct Case {
        int signal;
        bool quiet;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, true}}) {
        SCOPED_TRACE(strsignal(c.signal));
        TempFolder folder;
        folder.write("game/index.html", "<p>game</p>");
        // Port 0 lets the system pick a free port, so the test cannot clash with another server;
        // the number picked is learned from the announcement and compared with the port file.
        std::vector<std::string> arguments = {"--port", "0", "--root", (folder.path() / "game").string(), "--port-file",
            (folder.path() / "port").string()};
        if (c.quiet)
            arguments.push_back("--quiet");
        ChildServer child(arguments, folder.path() / "stderr");
        ASSERT_TRUE(child.started());

        const std::string line = child.readLine();
        const std::string announced = "listening on 127.0.0.1:";
        // rfind with position 0 is a prefix test: it gives 0 only if the line begins with the
        // text. What follows the prefix is the port.
        ASSERT_EQ(line.rfind(announced, 0), 0u) << line;
        const std::string port = line.substr(announced.size());
        EXPECT_EQ(readFile(folder.path() / "port"), port + "\n");
        {
            // The block ends the client's life before the signal is sent to the server.
            HttpTestClient client(static_cast<std::uint16_t>(std::stoi(port)));
            EXPECT_EQ(client.get("/").body(), "<p>game</p>");
            EXPECT_EQ(client.get("/missing").result_int(), 404u);
        }
        EXPECT_EQ(child.stopWith(c.signal), 0);
        // Read only after the child has stopped, so the log is complete: one line of method,
        // target and status per request, in order, or nothing with --quiet. The exact comparison
        // also shows that the announcement does not go to stderr.
        EXPECT_EQ(readFile(folder.path() / "stderr"), c.quiet ? "" : "GET / 200\nGET /missing 404\n");
    }
}

TEST(Program, FailsWithoutServingWhenItCannotStart)
{
    TempFolder folder;
    folder.write("game/index.html", "x");
    const std::string game = (folder.path() / "game").string();
    // Stays alive for the whole test, so its port is still taken when the "port taken" row tries
    // to listen on it.
    RunningServer occupant{Router()};
    ASSERT_TRUE(occupant.listening());
    // Root, scenario and settings are all present here, so a row built on them fails because of
    // its state file.
    const std::vector<std::string> platform = {"--root", game, "--platform-scenario",
        folder.write("platform.json", R"({"login":{"users":[]}})").string(), "--settings",
        folder.write("Settings.json",
                  R"({"platform.apiKey":"Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5","platform.apiIv":"3a91c7e52b84f16d9e2c5a73b18f4d62"})")
            .string()};
    // Works on a copy of the shared options, so one row's --state does not end up in another's.
    const auto withState = [&](const std::string& state) {
        std::vector<std::string> arguments = platform;
        arguments.insert(arguments.end(), {"--state", state});
        return arguments;
    };

    // Status 2 stands for a command line that cannot be understood, 1 for a start that fails after
    // it was read. errorPart need only occur somewhere in the error output.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* errorPart;
    };
    // The state files are written while this array is being initialised, so they exist before the
    // first row runs. The text "[1," is broken JSON; the two rows after it parse but have members
    // of the wrong type.
    const Case cases[] = {
        {"bad command line", {"--root", game, "--port", "http"}, 2, "usage:"},
        {"missing root", {"--root", (folder.path() / "none").string()}, 1, "cannot serve"},
        {"root is a file", {"--root", game + "/index.html"}, 1, "cannot serve"},
        {"port taken", {"--root", game, "--port", std::to_string(occupant.port())}, 1, "cannot listen"},
        {"state in a missing folder", withState((folder.path() / "none" / "state.json").string()), 1,
            "cannot keep the state in"},
        {"state that is no object", withState(folder.write("state.json", "[1,").string()), 1, "holds no JSON object"},
        {"state of another shape", withState(folder.write("shape.json", R"({"accounts":"x"})").string()), 1,
            "has \"accounts\" that is no list; remove it to start afresh"},
        {"state with a login of another shape", withState(folder.write("logins.json", R"({"autoLogins":{"ab":7}})").string()),
            1, "has an auto-login that names no user id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runProgram(c.arguments, out, err), c.status);
        // The port is announced on the normal output, so nothing there means the program never got
        // as far as serving.
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find(c.errorPart), std::string::npos) << err.str();
    }
}

TEST(Program, ServesThePlatformApiWithItsControlEndpointBesideTheResources)
{
    TempFolder folder;
    folder.write("game/index.html", "<p>game</p>");
    const auto scenario = folder.write("platform.json", R"({"replies":{},"im":{"secret":"s"}})");
    const auto settings = folder.write("Settings.json",
        R"({"platform.apiKey":"Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5","platform.apiIv":"3a91c7e52b84f16d9e2c5a73b18f4d62"})");
    ChildServer child({"--port", "0", "--root", (folder.path() / "game").string(), "--platform-scenario",
                          scenario.string(), "--settings", settings.string(), "--quiet"},
        folder.path() / "stderr");
    ASSERT_TRUE(child.started());
    const std::string line = child.readLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    {
        HttpTestClient client(static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))));
        EXPECT_EQ(client.get("/").body(), "<p>game</p>");
        // The API path takes POST, so GET gives 405. A POST without anything further gives 400,
        // and one to an unknown API path 404.
        EXPECT_EQ(client.get("/sdk/v1/Toolbox/setting").result_int(), 405u);
        EXPECT_EQ(client.send(http::verb::post, "/sdk/v1/Toolbox/setting").result_int(), 400u);
        EXPECT_EQ(client.send(http::verb::post, "/sdk/v1/Nothing/here").result_int(), 404u);
        // The three refused calls above are not in the record of requests, which is still empty.
        EXPECT_EQ(client.get("/channel-control/platform/requests").body(), "[]");
        EXPECT_EQ(client.send(http::verb::post, "/channel-control/platform/reset").result_int(), 200u);
        // The scenario's IM object brings the audio rooms along.
        EXPECT_EQ(client.get("/channel-control/trtc/rooms").body(), R"({"rooms":[]})");
    }
    EXPECT_EQ(child.stopWith(SIGTERM), 0);

    // Without a usable key the module refuses to start.
    std::ostringstream out;
    std::ostringstream err;
    const auto noKey = folder.write("NoKey.json", "{}");
    // Can run in this process because the start fails: the empty settings object has no key, and
    // the error names the missing setting.
    EXPECT_EQ(runProgram({"--root", (folder.path() / "game").string(), "--platform-scenario", scenario.string(),
                             "--settings", noKey.string()},
                  out, err),
        1);
    EXPECT_NE(err.str().find("platform.apiKey"), std::string::npos) << err.str();
}

TEST(Program, TheShippedPlatformScenariosLoad)
{
    const std::filesystem::path source = std::filesystem::path(OSTREL_SOURCE_DIR);
    // Counts the matching files, as a folder without any would otherwise let the loop pass without
    // checking anything.
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source / "tools/standin-server/scenarios")) {
        if (!entry.path().filename().string().starts_with("platform-"))
            continue;
        ++found;
        // Each scenario is loaded together with the shipped settings, the pair a real start would
        // combine, and the loader's own error is shown on failure.
        const PlatformServiceResult loaded
            = loadPlatformService(entry.path().string(), (source / "resources/Settings.json").string());
        EXPECT_TRUE(loaded.service) << entry.path() << ": " << loaded.error;
    }
    EXPECT_GE(found, 1);
}

// The server as run.sh starts it, through the demo script; port is 0 when
// it did not announce one.
struct DemoServer {
    // A failed start does not throw or assert here; tests check port against 0 and print the
    // announced line and stderr to show why.
    explicit DemoServer(const TempFolder& folder)
        : child({ std::string(OSTREL_SOURCE_DIR) + "/scripts/demo-standin-server.sh", STANDIN_SERVER_PROGRAM, "--port",
                    "0", "--quiet" },
              folder.path() / "stderr")
    {
        announced = child.readLine();
        if (child.started() && announced.rfind("listening on 127.0.0.1:", 0) == 0)
            port = static_cast<std::uint16_t>(std::stoi(announced.substr(announced.rfind(':') + 1)));
    }

    testsupport::ChildProcess child;
    std::string announced;
    std::uint16_t port = 0;
};

// The server as run.sh starts it serves the touch tools' tutorial clip and
// cover that the build made, and the shipped scenario's touch settings name
// them on the server's own origin for every demo account.
TEST(Program, TheDemoScriptServesTheTutorialClipThatTheDefaultSettingsName)
{
    TempFolder folder;
    const std::string source = OSTREL_SOURCE_DIR;
    DemoServer server(folder);
    ASSERT_NE(server.port, 0) << server.announced << readFile(folder.path() / "stderr");
    {
        HttpTestClient client(server.port);
        const auto clip = client.get("/media/touch-tools/tutorial.mp4");
        EXPECT_EQ(clip.result_int(), 200u);
        // The status alone would accept an empty file; the size shows that a real clip was built.
        EXPECT_GT(clip.body().size(), 1000u);
        EXPECT_EQ(client.get("/media/touch-tools/tutorial-cover.png").result_int(), 200u);
    }
    EXPECT_EQ(server.child.stopWith(SIGTERM), 0);

    // This half needs no server: it feeds the shipped scenario file to a model of its own.
    PlatformTouchModel model(
        nlohmann::json::parse(readFile(source + "/tools/standin-server/scenarios/platform-default.json")));
    for (const char* user : { "501", "502", "503" }) {
        const auto reply = model.answer("v1/MouseClicker/config", { { "userId", user }, { "gameId", "200001" } });
        ASSERT_TRUE(reply) << user;
        // The model hands out the address with "{host}" still in it, so the expected text contains
        // that marker and not the port used above.
        EXPECT_EQ((*reply)["data"]["video"]["url"], "http://{host}/media/touch-tools/tutorial.mp4") << user;
        EXPECT_EQ((*reply)["data"]["video"]["cover"], "http://{host}/media/touch-tools/tutorial-cover.png") << user;
    }
}

// Every string of the scenario that is a web address.
void collectAddresses(const nlohmann::json& value, std::vector<std::string>& out)
{
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.starts_with("http://") || text.starts_with("https://"))
            out.push_back(text);
    } else if (value.is_structured()) {
        for (const auto& member : value)
            collectAddresses(member, out);
    }
}

// Every address the shipped scenario hands out is on the stand-in's own
// origin and answered by the server as run.sh starts it, and so are the
// trade pages of the platform's web host, which run.sh points at it.
TEST(Program, EveryAddressTheDefaultScenarioNamesLeadsToAPage)
{
    TempFolder folder;
    const std::string source = OSTREL_SOURCE_DIR;
    std::vector<std::string> addresses;
    collectAddresses(nlohmann::json::parse(readFile(source + "/tools/standin-server/scenarios/platform-default.json")),
        addresses);
    // Guards against a scenario or a walk that yields next to nothing, which would leave the loop
    // below with little to check.
    ASSERT_GE(addresses.size(), 10u);
    DemoServer server(folder);
    ASSERT_NE(server.port, 0) << server.announced << readFile(folder.path() / "stderr");
    {
        HttpTestClient client(server.port);
        const std::string origin = "http://{host}";
        for (const std::string& address : addresses) {
            ASSERT_EQ(address.rfind(origin + "/", 0), 0u) << address << " is not served here";
            EXPECT_EQ(client.get(address.substr(origin.size())).result_int(), 200u) << address;
        }
        // The tradeId arrives percent-encoded and decodes to a 7 followed by an HTML tag. The page
        // has to show it with the angle brackets escaped, so that text from the query cannot
        // become markup.
        const std::pair<std::string, std::string> pages[] = {
            { "/Wap/Trade/index?gameId=200001&sdkUserId=0123", "账号交易" },
            { "/Wap/trade/details?tradeId=7%3Cb%3E&sdkUserId=0123", "交易编号：7&lt;b&gt;" },
            { "/box/download?from=sdk", "下载游戏盒子" },
        };
        for (const auto& [target, text] : pages) {
            const auto reply = client.get(target);
            EXPECT_EQ(reply.result_int(), 200u) << target;
            EXPECT_NE(reply.body().find(text), std::string::npos) << target << ": " << reply.body();
        }
        // A details page without a tradeId, an unknown game and an unknown page all give 404, so
        // the 200s above do not come from a server that answers everything.
        for (const char* missing : { "/Wap/trade/details?sdkUserId=0123", "/games/x1/download", "/Wap/other" })
            EXPECT_EQ(client.get(missing).result_int(), 404u) << missing;
    }
    EXPECT_EQ(server.child.stopWith(SIGTERM), 0);
}

} // namespace
} // namespace standin::test
