/*
 * Holds edited text as a committed and a marked part. Incoming text goes through validUtf8Text,
 * which lets deleteBackward rely on whole characters when it looks for the last one.
 */
#include "os/ui/EditableText.h"

#include "os/ui/EditableTextLayout.h"

namespace ui {

void EditableText::setText(const std::string& text)
{
    m_committed = validUtf8Text(text);
    m_marked.clear();
}

bool EditableText::insertText(const std::string& utf8)
{
    // Read before the clear: an empty commit during composition still removes the marked text,
    // which counts as a change.
    const bool composing = hasMarkedText();
    m_marked.clear();
    if (utf8.empty() && !composing)
        return false;
    m_committed += validUtf8Text(utf8);
    return true;
}

bool EditableText::deleteBackward()
{
    std::string& from = hasMarkedText() ? m_marked : m_committed;
    if (from.empty())
        return false;
    from.erase(lastGraphemeStart(from));
    return true;
}

bool EditableText::setMarkedText(const std::string& utf8)
{
    std::string marked = validUtf8Text(utf8);
    if (marked == m_marked)
        return false;
    m_marked = std::move(marked);
    return true;
}

void EditableText::unmarkText()
{
    m_committed += m_marked;
    m_marked.clear();
}

} // namespace ui
