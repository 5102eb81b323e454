#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

// The actions a control runs for one of its events, each under the id its
// add returned. Sending runs a copy of the list, so an action may add or
// remove actions, or drop the control from its superview (the control is
// kept alive for the round). Main thread.
template<class Control>
class ControlActions {
public:
    using Action = std::function<void(Control&)>;

    // An empty action is not kept, but still takes an id.
    int add(Action action)
    {
        const int id = m_nextId++;
        if (action)
            m_actions.emplace(id, std::move(action));
        return id;
    }
    void remove(int id) { m_actions.erase(id); }

    void send(Control& control) const
    {
        const auto keep = control.weak_from_this().lock();
        std::vector<Action> actions;
        for (const auto& [id, action] : m_actions)
            actions.push_back(action);
        for (const Action& action : actions)
            action(control);
    }

private:
    std::map<int, Action> m_actions;
    int m_nextId = 1;
};

} // namespace ui
