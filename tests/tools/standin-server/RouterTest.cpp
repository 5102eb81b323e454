/*
 * Checks how a Router chooses a service and what path it passes on, by calling route directly
 * without a network. Each NamedService answers with its own name and the path it received, and
 * routeBody reduces the response to one string, so a single comparison covers both the choice and
 * the remaining path.
 */
#include "tools/standin-server/Router.h"

#include <gtest/gtest.h>

#include <memory>

namespace standin {
namespace {

// Answers 200 with its name and the path it was given.
class NamedService final : public Service {
public:
    explicit NamedService(std::string name) : m_name(std::move(name)) {}

    Response handle(const Request& request, std::string_view subPath) override
    {
        StringResponse response{http::status::ok, request.version()};
        response.body() = m_name + ":" + std::string(subPath);
        return response;
    }

private:
    std::string m_name;
};

// Any status but 200 comes back as its number. This has to be decided before std::get, which
// throws if the response holds another type.
std::string routeBody(const Router& router, const std::string& target)
{
    // Beast writes HTTP/1.1 as 11.
    Request request{http::verb::get, target, 11};
    Response response = router.route(request);
    if (statusOf(response) != 200)
        return std::to_string(statusOf(response));
    return std::get<StringResponse>(response).body();
}

TEST(Router, LongestMountedPrefixTakesTheRequest)
{
    Router router;
    ASSERT_TRUE(router.mount("/api/", std::make_unique<NamedService>("api")));
    // The shortest prefix is mounted between the two longer ones, so neither first nor last
    // mounted wins by accident.
    ASSERT_TRUE(router.mount("/", std::make_unique<NamedService>("files")));
    ASSERT_TRUE(router.mount("/api/v2/", std::make_unique<NamedService>("v2")));

    struct Case {
        const char* target;
        const char* expected;
    };
    // The prefix is removed together with the query and fragment, leaving "login". Without the
    // final slash "/api" does not match "/api/" and falls to "/", as does "/apix/login". Targets
    // that do not start with a slash match no prefix, not even "/".
    const Case cases[] = {
        {"/", "files:"},
        {"/game/a.png", "files:game/a.png"},
        {"/api/login", "api:login"},
        {"/api/login?user=1#top", "api:login"},
        {"/api/v2/pay", "v2:pay"},
        {"/api", "files:api"},
        {"/apix/login", "files:apix/login"},
        {"*", "404"},
        {"http://127.0.0.1/", "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(routeBody(router, c.target), c.expected);
    }
}

TEST(Router, RefusesMalformedOrTakenPrefixesAndAnswers404Unmounted)
{
    Router router;
    EXPECT_FALSE(router.mount("", std::make_unique<NamedService>("x")));
    EXPECT_FALSE(router.mount("api/", std::make_unique<NamedService>("x")));
    EXPECT_FALSE(router.mount("/api", std::make_unique<NamedService>("x")));
    EXPECT_FALSE(router.mount("/api/", nullptr));
    // The refused mounts above must have left nothing behind.
    EXPECT_EQ(routeBody(router, "/api/x"), "404");

    ASSERT_TRUE(router.mount("/api/", std::make_unique<NamedService>("first")));
    // A taken prefix keeps its first service.
    EXPECT_FALSE(router.mount("/api/", std::make_unique<NamedService>("second")));
    EXPECT_EQ(routeBody(router, "/api/x"), "first:x");
    EXPECT_EQ(routeBody(router, "/other"), "404");
}

} // namespace
} // namespace standin
