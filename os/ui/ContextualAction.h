#pragma once

#include "os/ui/Color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

enum class ContextualActionStyle { Normal, Destructive };

// One button a swiped table row offers: a title on a coloured ground and the
// handler its press runs. The handler gets the pressed button's view and a
// completion to call, at once or later, with whether the action was done:
// true closes the row's actions, false keeps them open. Main thread.
class ContextualAction {
public:
    using CompletionHandler = std::function<void(bool actionPerformed)>;
    using Handler = std::function<void(ContextualAction& action, View& sourceView, CompletionHandler completion)>;

    ContextualAction(ContextualActionStyle style, std::string title, Handler handler);

    ContextualActionStyle style() const { return m_style; }
    const std::string& title() const { return m_title; }
    // System red for a destructive action, system grey otherwise, unless set.
    const Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const Color& color) { m_backgroundColor = color; }
    const Handler& handler() const { return m_handler; }

private:
    ContextualActionStyle m_style;
    std::string m_title;
    Color m_backgroundColor;
    Handler m_handler;
};

// The actions one edge of a row offers, nearest the edge first.
struct SwipeActionsConfiguration {
    std::vector<std::shared_ptr<ContextualAction>> actions;
};

} // namespace ui
