// The headless harness's input script: JSON Lines, one action per line, each applied
// at the start of frame `at`.
//
// Usage: `auto actions = fw::loadScript("run.jsonl");` (throws fw::ScriptError), then
// each frame apply the actions whose `at` is the frame number, in order. The vector is
// sorted by `at`, stably, so actions of one frame keep the order of their lines.
//
// Lines that are blank or start with `#` or `//` are skipped. Everything else must be
// exactly one JSON object (nothing after it, no NUL byte, no key twice) with `at` (frame, integer >= 0) and `do` (the action), plus only the fields
// of that action; anything else is an error "<file>:<line>: <what>", for example
// `run.jsonl:4: unknown field "objec" in "click"`. The harness exits with code 2 on it.
//
// Actions and their fields (optional ones with their default):
//   click      object, with = "mouse" | "touch"
//   tap        x, y (pixels, origin bottom-left), with = "mouse" | "touch"
//   touch      touches: [{id, phase, x, y, dx = 0, dy = 0}]
//   mouse      x, y, left = none, right = none ("down" | "held" | "up"), scroll = 0
//   key        key (an engine key name: "A".."Z", "0".."9", "F1".."F12", "Escape", ...),
//              state ("down" | "up")
//   native     object, method, arg = ""
//   snapshot   (nothing)
//   screenshot file
//   quit       code = 0 (0..255)
//   pick       id (catalogue firework, integer >= 0)
// Depends on: nlohmann-json, engine/input (touch phases).
#pragma once
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/InputState.h"

namespace fw {

/// A script problem; what() is the whole message, "<file>:<line>: <what>".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class ScriptPointer { Mouse, Touch };
/// What a mouse action does to a button this frame; None leaves it as it was.
enum class ScriptButton { None, Down, Held, Up };

/// One raw touch record of a "touch" action.
struct ScriptTouch {
    int id = 0;
    eng::TouchPhase phase = eng::TouchPhase::Began;
    float x = 0, y = 0;    ///< pixels, origin bottom-left
    float dx = 0, dy = 0;  ///< movement since the previous frame, pixels
    bool operator==(const ScriptTouch&) const = default;
};

/// One script line. Only the members of its kind are meaningful; the rest keep their
/// defaults, so two parses of the same line compare equal.
struct ScriptAction {
    int line = 0;      ///< 1-based line in the file, for messages
    int at = 0;        ///< frame (from 0) at whose start it applies
    std::string kind{};  ///< "click", "tap", "touch", "mouse", "key", "native", "snapshot", "screenshot", "quit", "pick"

    std::string object{};                         ///< click, native: scene object name
    ScriptPointer with = ScriptPointer::Mouse;  ///< click, tap
    float x = 0, y = 0;                         ///< tap, mouse: pixels, origin bottom-left
    std::vector<ScriptTouch> touches{};           ///< touch
    ScriptButton left = ScriptButton::None;     ///< mouse
    ScriptButton right = ScriptButton::None;    ///< mouse
    float scroll = 0;                           ///< mouse: wheel steps, as InputState::addScroll takes them
    std::string key{};                            ///< key: engine key name ("D", "Escape", ...)
    bool down = false;                          ///< key: state "down" (true) or "up"
    std::string method{};                         ///< native
    std::string arg{};                            ///< native
    std::string file{};                           ///< screenshot: PNG path
    int code = 0;                               ///< quit: exit code
    int id = 0;                                 ///< pick: catalogue firework index

    bool operator==(const ScriptAction&) const = default;
};

/// Parses a whole script; `fileName` only serves the messages. Throws ScriptError.
std::vector<ScriptAction> parseScript(std::istream& in, const std::string& fileName);
/// Throws a ScriptError naming the first action at or after frame `frames`: a run of
/// that many frames would drop it silently (a late `quit` would lose its exit code).
void checkScriptEnd(const std::vector<ScriptAction>& actions, int frames, const std::string& fileName);
/// Reads and parses the file at `path`; a file that cannot be read is a ScriptError too.
std::vector<ScriptAction> loadScript(const std::string& path);

}  // namespace fw
