// One way to build a GL program from a vertex and a fragment source, shared by the
// scene renderer and the UI pass. Needs a current GL context.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace backend {

/// Compiles both stages and links them; 0 with the compiler's or linker's log in
/// *error when either fails. The stages are deleted once linked.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace backend
