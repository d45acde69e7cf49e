#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"

void registerFountainComponents() {}
