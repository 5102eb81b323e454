/*
 * Checks that a log capture gathers lines from several threads without mixing them, and that log
 * output goes back to standard error once the capture's scope ends. The inner scope matters: the
 * second half needs the capture to be destroyed already.
 */
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace foundation {
namespace {

TEST(SystemLogTest, CaptureCollectsWholeLinesFromEveryThreadThenRestoresStandardError)
{
    {
        SystemLogCapture log;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    systemLog("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
        }
        // Joining first makes the count exact: four threads with 50 lines each give 200.
        for (auto& thread : threads)
            thread.join();

        auto lines = log.lines();
        EXPECT_EQ(lines.size(), 200u);
        EXPECT_TRUE(log.contains("thread 3 line 49"));
        log.clear();
        EXPECT_TRUE(log.lines().empty());
    }

    ::testing::internal::CaptureStderr();
    systemLog("after the capture");
    std::string written = ::testing::internal::GetCapturedStderr();
    // Searches instead of comparing, so other text around the message is allowed; the line break
    // must follow it directly.
    EXPECT_NE(written.find("after the capture\n"), std::string::npos) << written;
}

} // namespace
} // namespace foundation
