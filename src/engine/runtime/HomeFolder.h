// The user's home folder, found one way for every file the game keeps there.
#pragma once
#include <string>

namespace eng {

/// $HOME when it is an absolute path, else the password database's entry for this
/// user; "" when neither gives one.
std::string homeFolder();

}  // namespace eng
