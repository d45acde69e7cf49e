// The desktop's statistics back end: one JSON line per event appended to
// `$XDG_STATE_HOME/fireworks/stats.jsonl` (that variable only when it is an
// absolute path, else `~/.local/state/fireworks/stats.jsonl`). Each line goes out
// in a single write() on a file opened for appending, so a kill leaves whole
// lines only.
#pragma once
#include <string>

namespace host {

class StatsLog {
public:
    /// The default place, or "" when neither variable gives an absolute folder.
    static std::string defaultPath();

    explicit StatsLog(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    /// Appends `line` and a newline; false with *error filled when it could not.
    bool append(const std::string& line, std::string* error) const;

private:
    std::string path_;
};

}  // namespace host
