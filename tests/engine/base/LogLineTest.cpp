/*
 * Checks the layout of a system log line, the numbering of threads and the naming of threads. A
 * capture object collects the lines in memory, so each log test creates it before the first call
 * that logs. Threads are joined before their results are read, which makes the plain vectors and
 * strings they fill valid to use.
 */
#include "engine/base/LogLine.h"

#include "os/foundation/SystemLog.h"
#include "os/foundation/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ostrel {
namespace {

TEST(LogLineTest, WritesThreadTagAndText)
{
    foundation::SystemLogCapture capture;
    nsLogLine(3, "WARNING", "work directory: /tmp/x/");
    nsLogLine(12, "JS:ERROR", "a:b:c");
    // Null tag and null text count as empty, which leaves just the number and the colons.
    nsLogLine(1, nullptr, nullptr);
    std::vector<std::string> expected = { ":3:WARNING:work directory: /tmp/x/", ":12:JS:ERROR:a:b:c", ":1::" };
    EXPECT_EQ(capture.lines(), expected);
}

TEST(LogLineTest, ThreadNumbersAreStablePerThreadAndAnnouncedOnce)
{
    foundation::SystemLogCapture capture;
    constexpr int kThreads = 6;
    std::vector<int> first(kThreads);
    std::vector<int> second(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread writes only to its own element, so the vectors need no lock. The first
            // call announces the thread and the second must return the same number silently.
            first[i] = currentThreadNumber();
            second[i] = currentThreadNumber();
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::set<int> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(first, second);
    EXPECT_GT(*distinct.begin(), 0);
    auto lines = capture.lines();
    // One line per thread in total, so the second calls logged nothing.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads));
    for (int number : first) {
        std::string attached = ":" + std::to_string(number) + ":OstrelNative:thread_attached";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), attached), 1) << attached;
    }
}

TEST(LogLineTest, NamesTheCallingThread)
{
    std::string shown;
    std::thread thread([&] {
        setCurrentThreadName("OstrelAsyncTask");
        // The kernel's own record of the name is read, from inside the thread, since the entry
        // goes when the thread ends. The name has 15 characters, the most Linux keeps.
        std::ifstream comm("/proc/self/task/" + std::to_string(foundation::currentThreadId()) + "/comm");
        std::getline(comm, shown);
    });
    thread.join();
    EXPECT_EQ(shown, "OstrelAsyncTask");
}

} // namespace
} // namespace ostrel
