// The game screen controller. Until the game screens are built, no instance exists
// and callers skip their call whenever `Instance()` is absent.
#pragma once

class UIController {
public:
    /// The single controller, or nullptr while none exists.
    static UIController* Instance() { return instance_; }
    /// Switches the camera to the spectator's view.
    void SetCamViewMode() {}

private:
    static inline UIController* instance_ = nullptr;
};
