// One way to build a GL program from a vertex and a fragment source, shared by the
// scene renderer and the UI pass. Needs a current GL context.
//
// Sources carry no #version line: the compile puts kGlslHeader before them, so one
// source serves desktop GL 3.3 and WebGL 2. Write them in the common subset: explicit
// attribute locations, a single fragment output, no desktop-only built-ins.
#pragma once

#include "backend/gl/GlApi.h"

#include <string>

namespace backend {

/// What every stage starts with on this target. The web's precisions are the highest
/// everywhere, so a uniform both stages declare agrees and HDR samples are not clamped.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslHeader =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n"
    "precision highp sampler2DArray;\n";
#else
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif

/// GLSL shared by the passes that lay a dim over the whole screen but one hole (the
/// first-run guide's): dimAt(p) is 1 inside the hole, given in output pixels
/// (x0, y0, x1, y1), and uDim, what the dim leaves of the light, outside it.
#define FW_GLSL_DIM_AT                                                                            \
    "uniform float uDim;\n"                                                                       \
    "uniform vec4 uDimHole;\n"                                                                    \
    "float dimAt(vec2 p) {\n"                                                                     \
    "    return p.x > uDimHole.x && p.x < uDimHole.z && p.y > uDimHole.y && p.y < uDimHole.w ? 1.0 : uDim;\n" \
    "}\n"

/// Compiles both stages and links them; 0 with the compiler's or linker's log in
/// *error when either fails. The stages are deleted once linked.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource, std::string* error);

}  // namespace backend
