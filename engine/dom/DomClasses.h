#pragma once

#include "engine/script/ScriptBinding.h"

namespace ostrel {

// The script classes of the entry page's document and its nodes. Parents:
// Text and HTMLElement extend Node; the element classes extend HTMLElement.
// None has a native constructor: scripts get their objects from the document.
extern const ScriptClass kDomParserClass;
extern const ScriptClass kNodeClass;
extern const ScriptClass kTextClass;
extern const ScriptClass kHTMLElementClass;
extern const ScriptClass kHTMLAnchorElementClass;
extern const ScriptClass kHTMLVideoElementClass;
extern const ScriptClass kHTMLInputElementClass;
extern const ScriptClass kHTMLTextAreaElementClass;
extern const ScriptClass kHTMLScriptElementClass;

} // namespace ostrel
