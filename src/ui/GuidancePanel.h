// The first-run guidance overlay. Until the overlay is built, no instance exists
// and callers skip their call, as they must whenever `Inst()` is absent.
#pragma once

class GuidancePanel {
public:
    /// The single overlay, or nullptr while none exists.
    static GuidancePanel* Inst() { return inst_; }
    /// Shows (true) or hides the overlay.
    void SetAlpha(bool show) { shown_ = show; }
    bool shown() const { return shown_; }

private:
    static inline GuidancePanel* inst_ = nullptr;
    bool shown_ = false;
};
