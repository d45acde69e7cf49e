// Registers the publisher layer's behaviours under the names scene files use.
#include "core/GameComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "publisher/sdk/ADManager.h"
#include "publisher/sdk/ServiceManagers.h"
#include "publisher/tool/Admob.h"
#include "publisher/tool/ButtonBinding.h"
#include "publisher/tool/ExitPanel.h"
#include "publisher/tool/KfTool.h"
#include "publisher/tool/SceneExitPanel.h"
#include "publisher/tool/SettingPanel.h"
#include "publisher/tool/UIManager.h"
#include "publisher/tool/YuansHTPanel.h"
#include "publisher/tool/StageStatsBinding.h"
#include "publisher/tool/TJ.h"
#include "publisher/tool/ToolSprites.h"

// The list is explicit: each behaviour of this layer that a scene file names needs its own line
// here, besides the header that declares it. The tool sprites are registered in the same call,
// ahead of the components.
void registerPublisherComponents() {
    KFTOOL::registerToolSprites();
    eng::registerComponent<Kf::ADManager>();
    eng::registerComponent<Kf::CoreManager>();
    eng::registerComponent<Kf::PayManager>();
    eng::registerComponent<Kf::ToolManager>();
    eng::registerComponent<Kf::TjManager>();
    eng::registerComponent<TJ>();
    eng::registerComponent<StageStatsBinding>();
    eng::registerComponent<Admob>();
    eng::registerComponent<KFTOOL::UIManager>();
    // This class and the global ExitPanel registered last are different types. Without the
    // qualifier, this line would name the global one, registering it twice and leaving this one
    // out.
    eng::registerComponent<KFTOOL::ExitPanel>();
    eng::registerComponent<KFTOOL::SettingPanel>();
    eng::registerComponent<KFTOOL::YuansHTPanel>();
    eng::registerComponent<KFTOOL::Text>();
    eng::registerComponent<KFTOOL::ButtonBinding>();
    eng::registerComponent<ExitPanel>();
}
