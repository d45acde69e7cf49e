// The one GL include of the renderer: libepoxy's loader on the desktop, the GLES 3
// headers (WebGL 2) in the browser build.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// The one desktop call whose ES twin only differs in its argument's type.
inline void glClearDepth(double depth) { glClearDepthf(GLfloat(depth)); }
#else
#include <epoxy/gl.h>
#endif
