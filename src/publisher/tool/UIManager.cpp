#include "publisher/tool/UIManager.h"

#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/AndroidBridge.h"

namespace KFTOOL {

bool UIManager::IsDebug() {
    if (Kf::runsInEditorOnWindows()) return false;
    return Kf::AndroidBridge::Instance()->CallFun<bool>("ISDEBUG");
}

}  // namespace KFTOOL
