/*
 * Stands in for the app's delegate in loop tests and turns each call into a text that can be
 * compared as a list.
 */
#pragma once

#include "os/host/ApplicationLifecycle.h"

#include <string>
#include <vector>

namespace host::test {

// Records the lifecycle calls it gets, by name, in order.
class RecordingDelegate : public ApplicationDelegate {
public:
    void didFinishLaunching() override { calls.push_back("didFinishLaunching"); }
    void willResignActive() override { calls.push_back("willResignActive"); }
    void didEnterBackground() override { calls.push_back("didEnterBackground"); }
    void willEnterForeground() override { calls.push_back("willEnterForeground"); }
    void didBecomeActive() override { calls.push_back("didBecomeActive"); }
    void willTerminate() override { calls.push_back("willTerminate"); }
    bool openURL(const std::string& url) override
    {
        // The address goes into the entry, so tests can check what was passed. Returning true
        // accepts every address.
        calls.push_back("openURL " + url);
        return true;
    }

    // Grows for as long as the delegate lives; nothing here clears it.
    std::vector<std::string> calls;
};

} // namespace host::test
