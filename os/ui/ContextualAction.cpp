/*
 * Sets up a swipe action from its style, title and handler; the style decides the ground colour
 * until setBackgroundColor replaces it.
 */
#include "os/ui/ContextualAction.h"

namespace ui {

ContextualAction::ContextualAction(ContextualActionStyle style, std::string title, Handler handler)
    : m_style(style)
    , m_title(std::move(title))
    , m_backgroundColor(style == ContextualActionStyle::Destructive ? Color::systemRedColor()
                                                                    : Color::systemGrayColor())
    , m_handler(std::move(handler))
{
}

} // namespace ui
