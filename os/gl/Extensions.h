#pragma once

namespace gl {

// Whether a blank-separated extension list (EGL's or GL's) holds the name as
// a whole word. A null list holds nothing. Any thread.
bool hasExtension(const char* list, const char* name);

} // namespace gl
