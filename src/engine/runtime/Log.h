// The engine log: plain messages at three levels, fanned out to sinks (console,
// trace file, test capture). Texts are kept exactly as the caller wrote them.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vec.h"

namespace eng {

enum class LogLevel { Log, Warning, Error };

const char* logLevelName(LogLevel l);  // "log", "warning", "error"

using LogSink = std::function<void(LogLevel, const std::string&)>;

/// Adds a sink; returns an id for removeLogSink. Sinks are called on the main thread.
int addLogSink(LogSink sink);
void removeLogSink(int id);
/// Restores the single console sink (stderr for warnings and errors, stdout otherwise).
void resetLogSinks(bool console = true);

void log(const std::string& text);
void warning(const std::string& text);
void error(const std::string& text);

/// Shortest text that reads back to the same float: "15", "0.5", "2.25".
std::string formatFloat(float v);
/// "(x, y, z)" with two decimals each.
std::string formatVec3(const Vec3& v);
/// "True" or "False", as the game's log texts spell booleans.
inline const char* formatBool(bool b) { return b ? "True" : "False"; }

/// Collects messages for the duration of a scope (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    struct Entry { LogLevel level; std::string text; };
    const std::vector<Entry>& entries() const { return entries_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear() { entries_.clear(); }

private:
    int id_;
    std::vector<Entry> entries_;
};

}  // namespace eng
