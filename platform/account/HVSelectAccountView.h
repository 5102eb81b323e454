#pragma once

#include "platform/core/HVBaseView.h"
#include "platform/core/HVGameAccountModel.h"

#include <memory>

// The alt-account page, shown after a login by a user without a default alt
// account. Its list is still to come; selectAccount is what a picked row
// does. Main thread.
class HVSelectAccountView : public HVBaseView {
public:
    HVSelectAccountView();

    // The player picked the account: the notice page first when the user is
    // due one, else the account enters the game.
    void selectAccount(std::shared_ptr<HVGameAccountModel> account);
};
