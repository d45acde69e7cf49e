// The fireworks program: the desktop game in a window, or headless for tests,
// screenshots and benchmarks, driven by a script.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <regex>

#include "app/Options.h"

// Fills the options in two stages: CLI11 parses and checks single values, then the code in the try
// block handles what needs conversion or depends on another option. A bad command line exits with
// 2; otherwise the result of runApp is the exit code.
int main(int argc, char** argv) {
    fw::Options o;
    CLI::App cli{"Fireworks: pick a firework, tap it to light it, and watch the show.\n"
                 "Headless runs follow a script: see docs/SCRIPTS.md and examples/."};
    cli.add_flag("--headless", o.headless, "Run without a window or sound card (tests, screenshots)");
    cli.add_option("--frames", o.frames, "Number of frames to run (headless default 600; window: until closed)")
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    // CLI11's own number checks let "nan" through and print 300 digits for "inf".
    CLI::Validator seconds(
        [](std::string& s) -> std::string {
            char* end = nullptr;
            double v = std::strtod(s.c_str(), &end);
            // strtod must have used up the whole text: "0.02s" leaves end at the "s" and is
            // refused. Empty text needs its own test because end then points at the terminator.
            // The message quotes at most 20 characters of the input.
            if (s.empty() || *end || !std::isfinite(v) || v <= 0 || v > 1)
                return "must be a number of seconds above 0 and at most 1, got " + s.substr(0, 20);
            return "";
        },
        "SECONDS");
    cli.add_option("--dt", o.dt, "Fixed frame time in seconds (headless default 1/60; window: real time)")
        ->check(seconds);
    // The option is kept so that its count can be asked after parsing; the value alone could not
    // tell a seed given as the default from none given.
    auto* seed = cli.add_option("--seed", o.seed, "Seed of the random draws, for repeatable runs");
    cli.add_option("--script", o.script, "JSON Lines script of input actions (format: docs/SCRIPTS.md; ready ones in examples/)")
        ->check(CLI::ExistingFile);
    cli.add_option("--trace", o.trace, "Write a JSON Lines trace (log, snapshots, exit) to this file");
    std::string size;
    cli.add_option("--size", size, "Window or frame size in pixels, WxH (default 1280x720)");
    auto* prefs = cli.add_option("--prefs", o.prefs, "Settings file (default $XDG_CONFIG_HOME/fireworks/settings.json)");
    cli.add_option("--scene", o.scene, "Scene file to load instead of the bundled one")->check(CLI::ExistingFile);
    cli.add_option("--audio-out", o.audioOut, "Headless: write the mixed sound of the run to this WAV file");
    std::string draw;
    cli.add_option("--draw", draw,
                   "Headless: every (render every frame), shots (only for screenshots; default) or none "
                   "(no pixels, no GL context; screenshots come out black)")
        ->check(CLI::IsMember({"every", "shots", "none"}));
    cli.add_flag("--verbose", o.verbose, "Show the sound libraries' own device messages (OpenAL, ALSA)");
    cli.add_option("--channel", o.channel, "Distribution channel the desktop host reports (e.g. oppo, vivo)");
    cli.add_option("--ads", o.ads, "Simulated ad readiness: ready, none, or slow (ready a few seconds after start)")
        ->check(CLI::IsMember({"ready", "none", "slow"}));
    cli.add_flag("--sdk-debug", o.sdkDebug, "The publisher SDK reports debug mode: every ad counts as ready and watched");
    cli.add_flag("--own-exit", o.ownExit, "The channel brings its own exit dialog for the back key");
    cli.add_option("--host", o.host,
                   "Who answers the publisher SDK: inprocess (default) or jvm (a Java host activity through JNI)")
        ->check(CLI::IsMember({"inprocess", "jvm"}));
    cli.add_option("--quality", o.quality,
                   "Quality preset low|medium|high (render scale, MSAA, lights, particles); stored as the default")
        ->check(CLI::IsMember({"low", "medium", "high"}));
    // The checks below throw CLI11's own error type inside this block, so they are printed and
    // turned into an exit code just like errors from parse.
    try {
        cli.parse(argc, argv);
        // An empty name must not fall back to the player's real settings (key D would wipe them).
        if (prefs->count() > 0 && o.prefs.empty())
            throw CLI::ValidationError("--prefs", "the settings file name is empty");
        if (!size.empty()) {
            std::smatch m;
            // The whole text must match, and five digits a side keep stoi from overflowing:
            // "99999x99999" gets past here and is refused by the limits below, while "1280x" or
            // "-5x20" fails at once.
            if (!std::regex_match(size, m, std::regex("([0-9]{1,5})x([0-9]{1,5})")))
                throw CLI::ValidationError("--size", "expected WxH, e.g. 1280x720, got " + size);
            o.sizeGiven = true;
            o.width = std::stoi(m[1]);
            o.height = std::stoi(m[2]);
            if (o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
                throw CLI::ValidationError("--size", "each side must be 16 to 8192 pixels, got " + size);
        }
        if (!draw.empty()) {
            // Tested after parsing because --headless may come later on the command line than
            // --draw.
            if (!o.headless) throw CLI::ValidationError("--draw", "needs --headless; a window draws every frame");
            // IsMember has already limited the word to three, so what is neither "every" nor
            // "none" is "shots".
            o.draw = draw == "every" ? fw::Options::Draw::Every : draw == "none" ? fw::Options::Draw::None : fw::Options::Draw::Shots;
        }
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help through an exception as well, and exit prints the text and returns
        // 0 for it. Its various error codes are all folded into 2.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    o.seedGiven = seed->count() > 0;
    return fw::runApp(o);
}
