// Material of a mesh renderer: main colour, texture with offset and scale. Renderers
// share a material until code gives one a private copy.
#pragma once
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vec.h"
#include "engine/render/RenderFrame.h"

namespace eng {

struct Material {
    std::string name;
    Color color;
    std::string texture;
    Vec2 textureOffset;
    Vec2 textureScale{1, 1};
    bool lit = true;
    float specular = 0.25f;  // strength of the lights' highlights; low for rough ground
    BlendMode blend = BlendMode::Opaque;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace eng
