#pragma once

#include <string>
#include <vector>

namespace gl {

// Whether a blank-separated extension list (EGL's or GL's) holds the name as
// a whole word. A null list holds nothing. Any thread.
bool hasExtension(const char* list, const char* name);

// The current context's GL extension list (glGetString(GL_EXTENSIONS)) as
// the engine reads it: without the names hidden by setHiddenGLExtensions.
// Null when GL gives none. The text stays valid until the next call on this
// thread. A context must be current.
const char* glExtensionList();

// Test hook: hides the named extensions from glExtensionList, so that code
// paths for GL implementations without them run on one that has them. An
// empty list shows everything again. Main thread.
void setHiddenGLExtensions(std::vector<std::string> names);

} // namespace gl
