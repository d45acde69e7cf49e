// The catalogue icons as UI sprites: every PNG in the folder whose name is a catalogue
// number ("7.png") is registered as the sprite of that number, the name a firework's
// icon goes by. A file that cannot be read is named in a warning and left out; the
// menu then shows that entry without its picture.
#pragma once
#include <string>

namespace fw {

/// Registers the icons of `folder`; returns how many were registered.
int loadIconSprites(const std::string& folder);

}  // namespace fw
