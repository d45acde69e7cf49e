// The command line of the program, parsed by main.
#pragma once
#include <optional>
#include <string>

namespace fw {

struct Options {
    bool headless = false;
    int frames = -1;          // -1: until quit (window) or 600 (headless)
    double dt = 0;            // 0: real frame time (window) or 1/60 (headless)
    uint64_t seed = 0;        // 0: drawn from the clock
    bool seedGiven = false;
    std::string script;
    std::string trace;
    int width = 1280, height = 720;
    bool sizeGiven = false;   // --size: the window takes it, not the stored place
    std::string prefs;        // settings file; empty: the default place
    std::string scene;        // empty: the bundled scene
    std::string audioOut;     // headless: WAV file of the mixed sound
    enum class Draw { Every, Shots, None };
    Draw draw = Draw::Shots;  // headless: when frames get pixels (a window draws every frame)
    bool verbose = false;     // let the sound libraries' own diagnostics through
    // The desktop host's answers for the publisher SDK; unset: stored "HOST_*" or defaults.
    std::optional<std::string> channel;
    std::optional<std::string> ads;  // "ready", "none" or "slow"
    bool sdkDebug = false;
    bool ownExit = false;
    std::string host = "inprocess";  // who answers the publisher SDK: "inprocess" or "jvm"
    std::string quality;      // "low", "medium", "high"; empty: stored or probed
};

/// Runs the game with these options; returns the process exit code.
int runApp(const Options& o);

}  // namespace fw
