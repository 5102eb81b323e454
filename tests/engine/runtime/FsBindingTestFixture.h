#pragma once

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/storage/FileSystem.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace ostrel::testing {

// A running runtime whose scripts record what `fs` callbacks receive in
// `events`, one text per call: "<tag> ok <arguments>", "<tag> err <value>",
// "<tag> header <json> <status>", "<tag> progress", "<tag> abort". An
// ArrayBuffer argument reads "bytes<n>".
class FsBindingTest : public NativeContextTest {
protected:
    void start(int mode)
    {
        startContext(mode);
        eval("var fs = ostrel_native.fs; var events = [];"
             "function describe(v) { return v instanceof ArrayBuffer ? 'bytes' + v.byteLength : v === null ? 'null' : String(v); }"
             "function cb(tag) { return {"
             "  onSuccess: function() { events.push(tag + ' ok ' + Array.prototype.map.call(arguments, describe).join(' ')); },"
             "  onError: function(e) { events.push(tag + ' err ' + describe(e)); },"
             "  onHeader: function(h, s) { events.push(tag + ' header ' + s); },"
             "  onProgress: function(l, t) { if (events[events.length - 1] != tag + ' progress') events.push(tag + ' progress'); },"
             "  onAbort: function() { events.push(tag + ' abort'); } }; }");
    }

    void TearDown() override
    {
        if (context)
            context->stop(NativeContext::OptionsOnStop::kClear);
        NativeContextTest::TearDown();
    }

    // Ticks frames until `count` events have arrived; the bound only ends a
    // wait for events that never come.
    bool tickUntilEvents(int count)
    {
        return tickUntil([&] { return eventCount() >= count; });
    }
    // Ticks frames until `count` calls that end a transfer (ok, err, abort)
    // have arrived, whatever headers and progress come between them.
    bool tickUntilFinalEvents(int count)
    {
        return tickUntil([&] { return finalEventCount() >= count; });
    }
    bool tickUntil(const std::function<bool()>& done)
    {
        using namespace std::chrono_literals;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            (void)context->tick(0.016f);
            if (done())
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    int eventCount() { return std::stoi(eval("events.length")); }
    int finalEventCount()
    {
        return std::stoi(eval("events.filter(function(e) { return / (ok|err|abort)( |$)/.test(e); }).length"));
    }
    std::string takeEvents() { return eval("var all = events.join('\\n'); events = []; all"); }
    // Runs the script and gives the events that it produced synchronously.
    std::string run(const std::string& script)
    {
        eval(script);
        return takeEvents();
    }

    std::string work(const std::string& relative) const { return (home.path() / "work" / relative).string(); }
    void put(const std::string& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(work(relative)).parent_path());
        std::ofstream(work(relative), std::ios::binary) << bytes;
    }
    std::string read(const std::string& path) const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    static std::string quoted(const std::string& text) { return "'" + text + "'"; }
};

} // namespace ostrel::testing
