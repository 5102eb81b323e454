#pragma once

#include "support/ChildProcess.h"
#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gameclienttest {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window tree the program dumped as JSON; null when it is not (yet) whole.
inline nlohmann::json readDump(const std::filesystem::path& path)
{
    return nlohmann::json::parse(readFile(path), nullptr, false);
}

// The player the stand-in's IM service logged in, once one is; "" before.
inline std::string imLoggedInUser(const std::string& origin)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/im/logins");
    const nlohmann::json attempts
        = reply && reply->status == 200 ? nlohmann::json::parse(reply->body, nullptr, false) : nlohmann::json();
    for (const nlohmann::json& attempt : attempts.is_array() ? attempts : nlohmann::json::array()) {
        if (attempt.is_object() && attempt.value("code", -1) == 0 && attempt.value("userId", nlohmann::json()).is_string())
            return attempt["userId"];
    }
    return {};
}

// The transcript's lines as JSON objects (a line being written is skipped).
inline std::vector<nlohmann::json> transcriptLines(const std::filesystem::path& path)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object())
            lines.push_back(std::move(parsed));
    }
    return lines;
}

// The values the game was handed on that interface, in order.
inline std::vector<nlohmann::json> gameResults(const std::filesystem::path& transcript, const std::string& name)
{
    std::vector<nlohmann::json> results;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "game-result" && line.value("interface", "") == name)
            results.push_back(line.value("value", nlohmann::json()));
    }
    return results;
}

// Whether the game was handed that login state.
inline bool gameGotLoginState(const std::filesystem::path& transcript, int state)
{
    for (const nlohmann::json& result : gameResults(transcript, "sdkLoginResultListener")) {
        if (result.is_object() && result.value("loginstate", 0) == state)
            return true;
    }
    return false;
}

// Copies the run's pictures into the folder OSTREL_KEEP_SNAPSHOTS names, for
// a person to look at after the run's folder is gone; nothing without it.
inline void keepSnapshots(const std::vector<std::filesystem::path>& pictures)
{
    const char* keep = std::getenv("OSTREL_KEEP_SNAPSHOTS");
    if (!keep || !*keep)
        return;
    std::error_code error;
    std::filesystem::create_directories(keep, error);
    for (const std::filesystem::path& picture : pictures)
        std::filesystem::copy_file(picture, std::filesystem::path(keep) / picture.filename(),
            std::filesystem::copy_options::overwrite_existing, error);
}

// The windows of a view-tree dump (a drive "dump" step's file) shown at
// that level: the panel is at 30, the floating ball at 20.
inline size_t shownWindowsAtLevel(const nlohmann::json& dump, double level)
{
    size_t count = 0;
    for (const nlohmann::json& window : dump.is_array() ? dump : nlohmann::json::array()) {
        if (window.value("level", -1.0) == level && window.value("alpha", 0.0) > 0)
            ++count;
    }
    return count;
}

// The frame (x, y, width, height, in screen points) of the first shown view
// of a dump whose own text holds `text` (is it, with TextMatch::Whole), with
// the frame of the view holding it; empty when none is found.
struct FoundText {
    std::vector<double> frame;
    std::vector<double> holderFrame;
};

enum class TextMatch { Part, Whole };

inline void findTextIn(const nlohmann::json& node, const nlohmann::json* holder, const std::string& text, TextMatch match,
    FoundText& found)
{
    if (!found.frame.empty() || !node.is_object() || node.value("hidden", false))
        return;
    const std::string own = node.value("text", "");
    if (holder && (match == TextMatch::Whole ? own == text : own.find(text) != std::string::npos)) {
        found.frame = node["frame"].get<std::vector<double>>();
        found.holderFrame = (*holder)["frame"].get<std::vector<double>>();
        return;
    }
    for (const nlohmann::json& child : node.value("subviews", nlohmann::json::array()))
        findTextIn(child, &node, text, match, found);
}

inline FoundText findText(const nlohmann::json& dump, const std::string& text, TextMatch match)
{
    FoundText found;
    for (const nlohmann::json& window : dump.is_array() ? dump : nlohmann::json::array())
        findTextIn(window, nullptr, text, match, found);
    return found;
}

// Where a dump shows the fields being filled in and the keyboard: the screen
// frames ([x, y, width, height]) of the shown text fields that hold text,
// top to bottom, and the keyboard's top (the screen's foot, 375, when it is
// down).
struct FilledFields {
    std::vector<nlohmann::json> frames;
    double keyboardTop = 375;
};

inline void collectFilledFields(const nlohmann::json& node, FilledFields& found)
{
    if (node.value("hidden", false) || node.value("alpha", 1.0) <= 0)
        return;
    const std::string name = node.value("class", "");
    if (name == "KeyboardWindow")
        found.keyboardTop = node["frame"][1].get<double>();
    if (name.ends_with("TextField") && !node.value("text", "").empty())
        found.frames.push_back(node["frame"]);
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        collectFilledFields(subview, found);
}

inline FilledFields filledFields(const nlohmann::json& dump)
{
    FilledFields found;
    for (const nlohmann::json& window : dump.is_array() ? dump : nlohmann::json::array())
        collectFilledFields(window, found);
    std::sort(found.frames.begin(), found.frames.end(),
        [](const nlohmann::json& a, const nlohmann::json& b) { return a[1].get<double>() < b[1].get<double>(); });
    return found;
}

// Waits until `done` holds; false when it did not within the bound, which
// only ends a wait for what never comes: a whole road through a busy machine
// or a sanitized build can take many minutes (the owner's group road took
// over five under a load of twice the cores). A drive step that fails ends
// its road's wait sooner through the predicate; the bound stays below the
// test's own time-out.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(900))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The files of one player's game-client in a folder of its own: the home,
// the log, the transcript and the last snapshot.
class GameClientFiles {
public:
    explicit GameClientFiles(const std::string& prefix)
        : m_folder(prefix)
    {
    }

    std::filesystem::path folder() const { return m_folder.path(); }
    std::filesystem::path log() const { return folder() / "client.log"; }
    std::filesystem::path transcript() const { return folder() / "transcript.jsonl"; }
    std::filesystem::path snapshot() const { return folder() / "snapshot.png"; }
    std::filesystem::path home() const { return folder() / "home"; }
    // A file in the folder with that text.
    std::filesystem::path writeFile(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder() / name;
        std::ofstream(path) << text;
        return path;
    }
    std::string logText() const { return readFile(log()); }

private:
    testsupport::ScopedTempDir m_folder;
};

// A game-client run as run.sh makes it: the stand-in server program serving
// the demo game as the game's site and answering as the channel server and
// the platform's API and IM service on one loopback port, and a copy of the assembled bundle whose string table
// names that port. start() runs the program headless with extra arguments;
// its log, transcript and snapshot land in the run's folder.
class GameClientRun : public GameClientFiles {
public:
    // `scenario` is merged over the stand-in's channel scenario,
    // `platformScenario` over its default platform scenario (its "replies"
    // answer a path before the login model does).
    explicit GameClientRun(const nlohmann::json& scenario = nlohmann::json::object(),
        const nlohmann::json& platformScenario = nlohmann::json::object())
        : GameClientFiles("game-client")
        , m_serverArguments(serverArguments(folder(), scenario, platformScenario))
    {
        startServer();
    }

    // The stand-in started by the script run.sh starts it with, with the
    // same options: the shipped scenarios as they are, and the state file
    // beside the home that keeps what it issued across its restarts.
    struct AsRunScript { };
    explicit GameClientRun(AsRunScript)
        : GameClientFiles("game-client")
        , m_serverArguments({ std::string(OSTREL_SOURCE_DIR) + "/scripts/demo-standin-server.sh",
              STANDIN_SERVER_PROGRAM, "--port", "0", "--port-file", (folder() / "port").string(), "--quiet", "--state",
              (folder() / "standin-state.json").string() })
    {
        startServer();
    }

    // Stops the stand-in as an interrupt would and starts it again with the
    // same arguments on the port it had, so the clients' settings still
    // name it; it starts afresh, with the state of its scenarios (and, as
    // run.sh starts it, the logins of its state file). False when it did
    // not come back on that port.
    bool restartServer()
    {
        const std::string before = m_origin;
        if (before.empty())
            return false;
        m_server->stopWith(SIGTERM);
        const std::string port = before.substr(before.rfind(':') + 1);
        const auto option = std::find(m_serverArguments.begin(), m_serverArguments.end(), "--port");
        if (option == m_serverArguments.end() || option + 1 == m_serverArguments.end())
            return false;
        *(option + 1) = port;
        startServer();
        return m_origin == before;
    }

    // Copies the bundle and points its table at the server; false when the
    // server did not come up or the table tool failed.
    bool prepare()
    {
        if (m_origin.empty())
            return false;
        std::filesystem::copy(OSTREL_BUNDLE_DIR, bundle(), std::filesystem::copy_options::recursive);
        testsupport::ChildProcess tool({ TARVO_STRINGS_PROGRAM, "--input",
                                           std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json",
                                           "--settings", std::string(OSTREL_SOURCE_DIR) + "/resources/Settings.json",
                                           "--output", (bundle() / "TarvoSDKAesString.txt").string(), "--set",
                                           "TarvoSDKServerUrl1=" + m_origin + "/cs" },
            folder() / "tool.log");
        return tool.wait(60) == 0;
    }

    void start(const std::vector<std::string>& extra)
    {
        m_client = std::make_unique<testsupport::ChildProcess>(
            clientArguments(m_origin, bundle(), home(), transcript(), snapshot(), extra), log());
    }
    // The same in a window, on the display the environment names.
    void startInWindow(const std::vector<std::string>& extra)
    {
        std::vector<std::string> arguments = clientArguments(m_origin, bundle(), home(), transcript(), snapshot(), extra);
        arguments.erase(std::find(arguments.begin(), arguments.end(), "--headless"));
        m_client = std::make_unique<testsupport::ChildProcess>(arguments, log());
    }

    // The program's arguments for a player with that home, talking to the
    // stand-in at origin.
    static std::vector<std::string> clientArguments(const std::string& origin, const std::filesystem::path& bundle,
        const std::filesystem::path& home, const std::filesystem::path& transcript,
        const std::filesystem::path& snapshot, const std::vector<std::string>& extra)
    {
        const std::string host = origin.substr(std::string("http://").size());
        std::vector<std::string> arguments = { GAME_CLIENT_PROGRAM, "--headless", "--frames", "36000", "--bundle",
            bundle.string(), "--home", home.string(), "--setting", "GameResourceHost=" + origin, "--setting",
            "platform.apiHost=" + host, "--setting", "platform.webHost=" + host, "--setting", "im.serviceUrl=ws://" + host + "/im/ws", "--setting",
            "trtc.serviceUrl=ws://" + host + "/trtc/ws", "--transcript",
            transcript.string(), "--snapshot", snapshot.string(),
            // Without a real web engine unless a run asks for one (a later
            // --web-engine wins): a run that only passes through web pages
            // need not start the engine's processes.
            "--web-engine", "recording" };
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    // Stops the program as an interrupt would; its exit status.
    int stop() { return m_client->stopWith(SIGTERM); }
    // Ends the program outright, as a crash or the system's kill does: it
    // runs nothing more.
    void kill() { m_client->stopWith(SIGKILL); }
    // The exit status of a program that ends by itself; -1 when it did not
    // within the bound.
    int waitForExit(int seconds) { return m_client->wait(seconds); }

    std::filesystem::path bundle() const { return folder() / "bundle"; }

    // A tap on the panel's backdrop beside the landscape page (docked left),
    // clear of the bar's controls: with the keyboard up it only ends the
    // editing, as a player puts away a digit pad, which has no return key.
    static constexpr const char* kTapBesideThePageStep = R"({"after": 5, "tap": [650, 60]})" "\n";

    // The drive steps of a first launch through the platform's panel: the
    // agreement, then the phone login of the stand-in's demo player with its
    // SMS code; the panel then gives way to the game. Generous pauses let
    // each page finish coming in before it is touched.
    static std::string platformLoginSteps()
    {
        return phoneLoginSteps("13800138000") + R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n";
    }
    // The steps of the scenario's new player ("13800138002", not verified,
    // no default alt account) from the first launch to the alt-account page
    // at login: the phone login, then the real-name form passed.
    static std::string newPlayerToAltAccountsSteps()
    {
        return phoneLoginSteps("13800138002") + R"({"after": 1, "wait": {"text": "确定提交", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": {"id": "hv_real_name"}})" "\n"
               R"({"after": 5, "type": "张三"})" "\n"
               R"({"after": 5, "tap": {"id": "hv_id_card"}})" "\n"
               R"({"after": 5, "type": "110101199001011234"})" "\n"
               R"({"after": 5, "key": "return"})" "\n"
               R"({"after": 20, "tap": {"text": "确定提交"}})" "\n"
               R"({"after": 1, "wait": {"text": "选择以下小号登录", "frames": 3600}})" "\n";
    }
    // The agreement and a new player's registration by phone: the number,
    // the SMS code of the "register" event, a password and the agreement
    // tick, until the registration page has gone. The form pages' fields
    // stand one under the other below their titles.
    static std::string phoneRegistrationSteps(const std::string& number, const std::string& password)
    {
        return R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
               R"({"after": 5, "tap": {"text": "同意"}})" "\n"
               R"({"after": 1, "wait": {"text": "注册账号", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": {"text": "注册账号"}})" "\n"
               R"({"after": 1, "wait": {"text": "手机号注册", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": [200, 84]})" "\n"
               R"({"after": 5, "type": ")" + number + "\"}\n"
               R"({"after": 5, "tap": {"id": "hv_code_button"}})" "\n"
               R"({"after": 60, "tap": [220, 134]})" "\n"
               R"({"after": 5, "type": "1234"})" "\n"
               R"({"after": 5, "tap": [200, 184]})" "\n"
               R"({"after": 5, "type": ")" + password + "\"}\n"
               R"({"after": 5, "key": "return"})" "\n"
               R"({"after": 20, "tap": [65, 229]})" "\n"
               R"({"after": 5, "tap": {"text": "立即注册"}})" "\n"
               R"({"after": 1, "wait": {"gone": "立即注册", "frames": 3600}})" "\n";
    }
    // The agreement and the account login of `account` with its password,
    // up to the tap on "立即登陆".
    static std::string accountLoginSteps(const std::string& account, const std::string& password)
    {
        return R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
               R"({"after": 5, "tap": {"text": "同意"}})" "\n"
               R"({"after": 1, "wait": {"text": "密码登录", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": {"text": "密码登录"}})" "\n"
               R"({"after": 1, "wait": {"text": "验证码登录", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": [200, 129]})" "\n"
               R"({"after": 5, "type": ")" + account + "\"}\n"
               R"({"after": 5, "tap": [200, 169]})" "\n"
               R"({"after": 5, "type": ")" + password + "\"}\n"
               R"({"after": 5, "key": "return"})" "\n"
               R"({"after": 20, "tap": [65, 204]})" "\n"
               R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n";
    }
    // The agreement and the phone login of `phone` with the stand-in's SMS
    // code, up to the tap on "立即登陆".
    static std::string phoneLoginSteps(const std::string& phone)
    {
        return R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
               R"({"after": 5, "tap": {"text": "同意"}})" "\n"
               R"({"after": 1, "wait": {"text": "获取验证码", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": [200, 129]})" "\n"
               R"({"after": 5, "type": ")" + phone + "\"}\n"
               R"({"after": 5, "tap": {"text": "获取验证码"}})" "\n"
               R"({"after": 60, "tap": [220, 169]})" "\n"
               R"({"after": 5, "type": "1234"})" "\n"
               + kTapBesideThePageStep + R"({"after": 20, "tap": [65, 226]})" "\n"
               R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n";
    }
    // The steps after that login as run.sh starts the stand-ins: the demo
    // game's purchase page at login is closed, and the ball opens the panel
    // on its gift tab, which the welfare pill asks for.
    static std::string openPanelAfterLoginSteps()
    {
        return R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
               R"({"after": 60, "tap": [35, 35]})" "\n"
               R"({"after": 1, "wait": {"gone": "确定支付", "frames": 600}})" "\n"
               R"({"after": 30, "tap": [25, 25]})" "\n"
               R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n";
    }
    // "http://127.0.0.1:PORT" of the stand-in server.
    const std::string& origin() const { return m_origin; }

private:
    void startServer()
    {
        m_origin.clear();
        // Each start logs to a file of its own: server.log, server-2.log…
        const std::string log = m_serverStarts++ == 0 ? "server.log" : "server-" + std::to_string(m_serverStarts) + ".log";
        m_server = std::make_unique<testsupport::ChildProcess>(m_serverArguments, folder() / log);
        const std::string line = m_server->readLine();
        const std::string announced = "listening on 127.0.0.1:";
        if (line.rfind(announced, 0) == 0)
            m_origin = "http://127.0.0.1:" + line.substr(announced.size());
    }

    static std::vector<std::string> serverArguments(const std::filesystem::path& folder, const nlohmann::json& patch,
        const nlohmann::json& platformPatch)
    {
        const std::string source = OSTREL_SOURCE_DIR;
        const std::string data = source + "/tools/standin-server/data/";
        nlohmann::json scenario = nlohmann::json::parse(readFile(data + "channel-scenario.json"), nullptr, false);
        scenario.merge_patch(patch);
        // The scenario's page files are named relative to its folder.
        for (auto& [name, page] : scenario["pages"].items())
            page["file"] = data + page["file"].get<std::string>();
        const std::filesystem::path scenarioPath = folder / "channel-scenario.json";
        std::ofstream(scenarioPath) << scenario.dump();
        nlohmann::json platform = nlohmann::json::parse(
            readFile(source + "/tools/standin-server/scenarios/platform-default.json"), nullptr, false);
        platform.merge_patch(platformPatch);
        const std::filesystem::path platformPath = folder / "platform-scenario.json";
        std::ofstream(platformPath) << platform.dump();
        return { STANDIN_SERVER_PROGRAM, "--port", "0", "--root", source + "/demo/game", "--resource-prefix",
            "/p1branch1/normal/", "--channel-strings", source + "/resources/channel/strings.json",
            "--channel-scenario", scenarioPath.string(), "--platform-scenario",
            platformPath.string(), "--settings",
            source + "/resources/Settings.json", "--quiet" };
    }

    std::vector<std::string> m_serverArguments;
    std::unique_ptr<testsupport::ChildProcess> m_server;
    int m_serverStarts = 0;
    std::string m_origin;
    std::unique_ptr<testsupport::ChildProcess> m_client;
};

// A second player's game-client on the stand-in of a run: the run's bundle,
// and a home, log, transcript and snapshot of its own.
class GameClientPeer : public GameClientFiles {
public:
    explicit GameClientPeer(const GameClientRun& run)
        : GameClientFiles("game-client-peer")
        , m_run(run)
    {
    }

    void start(const std::vector<std::string>& extra)
    {
        m_client = std::make_unique<testsupport::ChildProcess>(
            GameClientRun::clientArguments(m_run.origin(), m_run.bundle(), home(), transcript(), snapshot(), extra),
            log());
    }
    int stop() { return m_client->stopWith(SIGTERM); }

private:
    const GameClientRun& m_run;
    std::unique_ptr<testsupport::ChildProcess> m_client;
};

} // namespace gameclienttest
