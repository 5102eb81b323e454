// Runs the built ostrel-player headless, on the default screen, on a page
// that prints what the browser surface engines reach for gives it: the root
// element, URL objects and FileReader reads.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using programtest::Child;
using programtest::kPages;
using programtest::readFile;
using programtest::StandinServer;
using programtest::TempFolder;

TEST(SurfacePageProgramTest, TheRootElementUrlObjectsAndFileReadsGiveWhatABrowserGives)
{
    TempFolder folder;
    StandinServer server(kPages, folder.path() / "server.log");
    ASSERT_FALSE(server.origin().empty()) << readFile(folder.path() / "server.log");
    const std::filesystem::path logFile = folder.path() / "player.log";
    Child player({ OSTREL_PLAYER_PROGRAM, "--entry", server.origin() + "/surface/index.html", "--headless", "--frames",
                     programtest::kFramesBound, "--home", (folder.path() / "home").string() },
        logFile);
    ASSERT_TRUE(player.started());
    ASSERT_TRUE(programtest::waitForLogText(logFile, "page: done")) << readFile(logFile);
    ASSERT_EQ(programtest::stopPlayer(player), 0);
    const std::string log = readFile(logFile);

    // A standard browser prints the same lines but for a few: its root
    // element is as high as the page's content and has no "ontouchstart" on
    // a desktop, its style objects list the properties set on them, and its
    // object URLs are texts (here a blob is its own URL, see url.js).
    const std::vector<std::string> expected = {
        "root element: true HTML true true",
        "root parent of body: true",
        "root lang: en",
        "root client size: 812x375 true",
        "root bounds: 812x375",
        "root style: object true",
        "root touches: true",
        "root children: true true -1",
        "url absolute: https://game.example.com:8443/a/c.html?x=1#top | https: | game.example.com:8443 | game.example.com"
        " | 8443 | /a/c.html | ?x=1 | #top | https://game.example.com:8443",
        "url no path: http://example.com/ | http: | example.com | example.com |  | / |  |  | http://example.com",
        "url relative: http://127.0.0.1:8080/game/img/hero.png",
        "url parent: http://127.0.0.1:8080/up.png",
        "url root: http://127.0.0.1:8080/root.json",
        "url scheme relative: http://cdn.example.com/lib.js",
        "url query only: http://127.0.0.1:8080/game/index.html?page=3",
        "url fragment only: http://127.0.0.1:8080/game/index.html?v=2#part",
        "url empty: http://127.0.0.1:8080/game/index.html?v=2",
        "url absolute with base: https://other.cn/x",
        "url base object: http://h.cn/dir/b.png",
        "url page base: true",
        "url data: data:text/plain;base64,aGk= | data: |  |  |  | text/plain;base64,aGk= |  |  | null",
        "url no scheme: throws TypeError",
        "url bad base: throws TypeError",
        "url no host: throws TypeError",
        // The user information is no part of the host or the origin.
        "url user info: https://user:pw@ex.com/ | user | pw | ex.com | ex.com |  | https://ex.com",
        "url host in user info: https://trusted.com:x@evil.com/ | trusted.com | x | evil.com | evil.com |  | https://evil.com",
        "url user only, own port: http://admin@h.cn:8080/p | admin |  | h.cn:8080 | h.cn | 8080 | http://h.cn:8080",
        "url at sign in user info: http://a%40b@h.cn/ | a%40b |  | h.cn | h.cn |  | http://h.cn",
        "url default port: http://h.cn/x |  |  | h.cn | h.cn |  | http://h.cn",
        "url port out of range: throws TypeError",
        "url search params: 1 1+3 two words false  / http://h.cn/p?b=two+words&c=x+y%26z ?b=two+words&c=x+y%26z",
        "url text forms: http://h.cn/a {\"u\":\"http://h.cn/a\"} true",
        "url object URLs: function true function",
        "read data URL: data:application/x-test;base64,AAH+/2hp"
        " [loadstart@1 0/6 progress@1 6/6 load@2 6/6 loadend@2 6/6] called 1 null,onload,onloadend",
        "read data URL untyped: data:application/octet-stream;base64,YWJj"
        " [loadstart@1 0/3 progress@1 3/3 load@2 3/3 loadend@2 3/3] called 1 null,onload,onloadend",
        "read text: \"h\\ue9llo \\u4e16\\u754c\""
        " [loadstart@1 0/13 progress@1 13/13 load@2 13/13 loadend@2 13/13] called 1 null,onload,onloadend",
        "read text marked and broken: \"A\\ufffdB\\ufffd\""
        " [loadstart@1 0/8 progress@1 8/8 load@2 8/8 loadend@2 8/8] called 1 null,onload,onloadend",
        "read bytes: true true 0,1,254,255,104,105"
        " [loadstart@1 0/6 progress@1 6/6 load@2 6/6 loadend@2 6/6] called 1 null,onload,onloadend",
        "abort: [abort@2 loadend@2] 2 null, second read throws InvalidStateError",
        "not a blob: throws TypeError 0",
        "states: 0 1 2 2",
        "done",
    };
    const std::vector<std::string> printed = programtest::pageLines(log);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(i < printed.size() ? printed[i] : std::string("(missing)"), expected[i]);
    }
    EXPECT_EQ(printed.size(), expected.size()) << log;
}

} // namespace
