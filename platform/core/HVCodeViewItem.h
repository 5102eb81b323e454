#pragma once

#include "os/ui/View.h"

#include <string>

// One box of a code view: it holds the text typed into it and shows whether
// it is the box that takes the next character. Box classes derive from it;
// the base only stores the two values. Main thread.
class HVCodeViewItem : public ui::View {
public:
    HVCodeViewItem() = default;

    bool activated() const { return m_activated; }
    virtual void setActivated(bool activated) { m_activated = activated; }
    const std::string& text() const { return m_text; }
    virtual void setText(const std::string& text) { m_text = text; }
    // Stops whatever keeps the box alive (a timer) before it is removed.
    virtual void destroy() {}

private:
    bool m_activated = false;
    std::string m_text;
};
