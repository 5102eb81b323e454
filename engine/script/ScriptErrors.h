#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string>

namespace ostrel {

class StringBuffer;

// Texts of thrown script values and of the script stack, the way the engine
// writes them in its logs and reports. Main (script) thread only.

// Appends the report text of a thrown value:
//   <the value's string conversion>\n
//   <source URL>:<line>:<column>\n        (only for a SyntaxError object that
//                                          carries a position)
//       at <function> (<location>)\n     (one per stack line that has an '@')
//       at <line>\n                      (one per stack line that has none)
// The value's string conversion is the script's own ToString; one that throws
// writes an empty first line (and nothing is printed, since formatting is what
// failure lines use). The stack ends at its first empty line; a value without
// a "stack" text gives no stack lines. Script code run while formatting (a custom toString)
// that leads back into formatting appends "[!!recursive exception!!]\n"
// instead of recursing.
void formatException(JSContextRef context, JSValueRef exception, StringBuffer& out);

// As above, into a new text.
[[nodiscard]] std::string formatException(JSContextRef context, JSValueRef exception);

// Appends the current script stack in the stack-line format of
// formatException, without its first `linesToSkip` lines (a native function
// that captures the stack drops its own frame with 1).
void captureStack(JSContextRef context, StringBuffer& out, int linesToSkip);

} // namespace ostrel
