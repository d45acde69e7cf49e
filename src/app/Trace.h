// The trace file of a run: JSON Lines with every log message, snapshots, calls into
// the host and the exit code, each stamped with the frame and the game time.
#pragma once
#include <fstream>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace eng {
class World;
}

namespace fw {

class Trace {
public:
    /// Opens `path` for writing; an empty path traces nothing.
    bool open(const std::string& path, std::string* error);
    bool active() const { return out_.is_open(); }
    /// Starts copying log messages into the trace.
    void attachLog(eng::World& w);
    void detachLog();
    void snapshot(eng::World& w, int frame);
    /// A call into the host with its arguments (a JSON array).
    void nativeCall(eng::World& w, const std::string& method, const nlohmann::json& args);
    void exit(int frame, int code);
    /// The frame that log lines are stamped with: the one being run, or about to run.
    void setFrame(int f) { frame_ = f; }

private:
    void line(const std::string& s);
    std::ofstream out_;
    int sink_ = 0;
    int frame_ = 0;
};

}  // namespace fw
