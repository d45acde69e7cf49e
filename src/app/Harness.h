// Drives a world from a script: before each frame it turns the actions of that
// frame into input (taps press on their frame and release on the next), native
// messages, snapshots, screenshots and quitting. Used headless and in the window.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Script.h"

namespace eng {
class World;
}

namespace fw {

class Trace;

/// A script action that cannot be carried out (e.g. no such object); names the line.
class HarnessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Harness {
public:
    Harness(std::vector<ScriptAction> actions, std::string scriptName)
        : actions_(std::move(actions)), name_(std::move(scriptName)) {}

    /// Takes a screenshot into a PNG file; set by the application.
    std::function<bool(const std::string& file, std::string* error)> screenshot;
    /// Places catalogue firework N; set once the catalogue exists.
    std::function<bool(int id)> pick;

    /// Applies the actions of `frame` (input must already be begun for the frame).
    /// Returns false when a quit action ends the run; `exitCode` then holds its code.
    bool beforeFrame(eng::World& w, int frame, Trace& trace, int& exitCode);

private:
    std::string where(const ScriptAction& a) const;
    void clickAt(eng::World& w, float x, float y, ScriptPointer with);
    std::vector<ScriptAction> actions_;
    std::string name_;
    size_t next_ = 0;
    struct Release {
        float x, y;
        ScriptPointer with;
    };
    std::vector<Release> releases_;
};

}  // namespace fw
