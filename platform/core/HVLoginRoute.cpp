#include "platform/core/HVLoginRoute.h"

namespace {

struct Route {
    HVLoginRoute::EnterGame enterGame;
    HVLoginRoute::NewMessage newMessage;
};

Route& route()
{
    static Route installed;
    return installed;
}

} // namespace

void HVLoginRoute::install(EnterGame enterGame, NewMessage newMessage)
{
    route() = { std::move(enterGame), std::move(newMessage) };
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
