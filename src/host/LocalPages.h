// The agreement, privacy and more-games pages of the desktop build: small HTML
// files bundled under assets/pages/, opened with the desktop's browser. Only these
// three fixed names can be opened, so nothing from outside can choose a path.
#pragma once
#include <string>

namespace host {

/// "file:///.../assets/pages/privacy.html" for "agreement", "privacy" or
/// "more-games"; "" for any other name.
std::string localPageUrl(const std::string& page);
/// Opens the page in the browser; false with *why filled when it could not.
bool openLocalPage(const std::string& page, std::string* why);

}  // namespace host
