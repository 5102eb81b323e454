/*
 * Keeps a process-wide set of callbacks and forwards each call to the one installed for it. The
 * three installers fill separate slots, so they may run in any order, and installing again
 * replaces the earlier callbacks. A call made before its slot is filled is dropped, not queued for
 * later.
 */
#include "platform/core/HVLoginRoute.h"

namespace {

struct Route {
    HVLoginRoute::EnterGame enterGame;
    HVLoginRoute::NewMessage newMessage;
    HVLoginRoute::Step judgeToWhereView;
    HVLoginRoute::Step gameLogin;
    HVLoginRoute::Step signout;
};

Route& route()
{
    static Route installed;
    return installed;
}

void runStep(const HVLoginRoute::Step& step)
{
    // Calling an empty std::function throws std::bad_function_call, so an unfilled slot must be
    // tested first.
    if (step)
        step();
}

} // namespace

void HVLoginRoute::install(EnterGame enterGame, NewMessage newMessage)
{
    route().enterGame = std::move(enterGame);
    route().newMessage = std::move(newMessage);
}

void HVLoginRoute::installPostLogin(Step judgeToWhereView, Step gameLogin)
{
    route().judgeToWhereView = std::move(judgeToWhereView);
    route().gameLogin = std::move(gameLogin);
}

void HVLoginRoute::installSignout(Step signout)
{
    route().signout = std::move(signout);
}

void HVLoginRoute::processLoginWithSelectAccount(const std::shared_ptr<HVGameAccountModel>& account)
{
    if (route().enterGame)
        route().enterGame(account);
}

void HVLoginRoute::dealNewMessage(const vendors::im::V2TIMMessage& message)
{
    if (route().newMessage)
        route().newMessage(message);
}

void HVLoginRoute::judgeToWhereView()
{
    runStep(route().judgeToWhereView);
}

void HVLoginRoute::gameLogin()
{
    runStep(route().gameLogin);
}

void HVLoginRoute::signout()
{
    runStep(route().signout);
}
