/*
 * Tests only for a leading slash, not that the folder exists; an unset or empty HOME falls
 * through.
 */
#include "engine/runtime/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace eng {

std::string homeFolder() {
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') return h;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "";
}

}  // namespace eng
