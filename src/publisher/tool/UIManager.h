// The publisher toolkit's panel manager. For now it carries the SDK's debug flag;
// the panels and the back key come with the system panels.
#pragma once

namespace KFTOOL {

class UIManager {
public:
    /// The SDK's debug flag ("ISDEBUG"), asked anew on every read; false in the
    /// development editor on Windows.
    static bool IsDebug();
};

}  // namespace KFTOOL
