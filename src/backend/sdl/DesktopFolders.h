// Where the desktop keeps a player's pictures, and names for screenshots there.
//
// The pictures folder is what `xdg-user-dir PICTURES` prints, when that command exists
// and prints an absolute path other than the home folder (its answer when no pictures
// folder is set), else ~/Pictures. The command runs without a shell, with a fixed
// argument list.
#pragma once
#include <ctime>
#include <string>

namespace backend {

/// The player's pictures folder, created when missing; "" and `error` when there is none.
std::string picturesFolder(std::string* error);

/// Creates an empty, new file `<folder>/<prefix>-YYYY-MM-DD_HH-MM-SS.png` for the local
/// time `when` (with "-2", "-3", ... when the name is taken) and returns its path;
/// "" and `error` on failure. Never reuses an existing file.
std::string reserveShotFile(const std::string& folder, const std::string& prefix, std::time_t when, std::string* error);

}  // namespace backend
