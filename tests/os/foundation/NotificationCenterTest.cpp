/*
 * Exercises the notification center through its own calls: who hears a post, in which order, with
 * which payload, and what happens when the observer list changes during a post or from several
 * threads. GoogleTest builds a new fixture for each test, so registrations do not carry over.
 * Observers write to the fixture's call log or to captured locals, and the tests read these
 * straight after the post returns, so they depend on delivery finishing inside the call.
 */
#include "os/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace foundation {
namespace {

class NotificationCenterTest : public ::testing::Test {
protected:
    ObserverToken record(const std::string& name, const std::string& label)
    {
        // The label is copied into the observer because the parameter is gone by the time a post
        // runs it.
        return m_center.addObserver(name, [this, label](const Notification& notification) {
            m_calls.push_back(label + ":" + notification.name);
        });
    }

    NotificationCenter m_center;
    std::vector<std::string> m_calls;
};

TEST_F(NotificationCenterTest, ObserversOfTheNameRunInRegistrationOrderWithTheUserInfo)
{
    record("login", "first");
    record("logout", "other name");
    record("login", "second");
    nlohmann::json received;
    m_center.addObserver("login", [&](const Notification& notification) { received = notification.userInfo; });

    m_center.post("login", { { "uid", "42" } });

    EXPECT_EQ(m_calls, (std::vector<std::string> { "first:login", "second:login" }));
    EXPECT_EQ(received, (nlohmann::json { { "uid", "42" } }));
}

TEST_F(NotificationCenterTest, APostCarriesItsObjectBesideTheUserInfo)
{
    std::vector<std::any> objects;
    std::vector<nlohmann::json> infos;
    m_center.addObserver("plan", [&](const Notification& notification) {
        objects.push_back(notification.object);
        infos.push_back(notification.userInfo);
    });
    m_center.post("plan", std::any(int64_t { 2 }), { { "show", true } });
    m_center.post("plan", { { "only", "info" } });

    ASSERT_EQ(objects.size(), 2u);
    // The cast needs the exact stored type, which is why the post wraps an int64_t and not a plain
    // int.
    EXPECT_EQ(std::any_cast<int64_t>(objects[0]), 2);
    EXPECT_FALSE(objects[1].has_value());
    EXPECT_EQ(infos, (std::vector<nlohmann::json> { { { "show", true } }, { { "only", "info" } } }));
}

TEST_F(NotificationCenterTest, ObserverCanRemoveItselfAndOthersWhileBeingCalled)
{
    // Both tokens are captured by reference and get their values only after the observer exists,
    // so they must be declared ahead of it.
    ObserverToken self {};
    ObserverToken later {};
    self = m_center.addObserver("tick", [&](const Notification&) {
        m_calls.push_back("self");
        m_center.removeObserver(self);
        m_center.removeObserver(later);
    });
    record("tick", "middle");
    later = record("tick", "later");

    m_center.post("tick");
    m_center.post("tick");

    // In the first post "later" is skipped although it was registered when the post began. The
    // second post finds only "middle".
    EXPECT_EQ(m_calls, (std::vector<std::string> { "self", "middle:tick", "middle:tick" }));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringAPostHearsOnlyLaterPosts)
{
    bool added = false;
    m_center.addObserver("tick", [&](const Notification&) {
        if (!std::exchange(added, true))
            record("tick", "added");
    });

    m_center.post("tick");
    EXPECT_TRUE(m_calls.empty());
    m_center.post("tick");
    EXPECT_EQ(m_calls, (std::vector<std::string> { "added:tick" }));
}

TEST_F(NotificationCenterTest, RegistrationFromManyThreadsLosesNone)
{
    std::atomic<int> calls = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto token = m_center.addObserver("ping", [&](const Notification&) { ++calls; });
                if (i % 2)
                    m_center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    m_center.post("ping");
    // Each thread keeps its 50 even registrations and removes the 50 odd ones, so 4 * 50 observers
    // answer the single post.
    EXPECT_EQ(calls, 200);
}

} // namespace
} // namespace foundation
