/*
 * Keeps one process-wide table of sinks and passes each message to them in order of id, which is
 * the order they were added. The table is built on first use with the console already in it, so
 * logging works even during static initialisation. Ids only grow, so removing a stale one does
 * nothing.
 */
#include "engine/runtime/Log.h"

#include <charconv>
#include <cstdio>
#include <map>

#include <fmt/format.h>

namespace eng {

namespace {
struct Sinks {
    std::map<int, LogSink> sinks;
    int next = 1;
    int consoleId = 0;
};
void addConsole(Sinks& s);
Sinks& sinks() {
    static Sinks s = [] {
        Sinks n;
        addConsole(n);
        return n;
    }();
    return s;
}
// Takes the table as an argument because it runs inside the initialiser of the static in sinks(),
// which must not be re-entered.
void addConsole(Sinks& s) {
    s.consoleId = s.next++;
    s.sinks[s.consoleId] = [](LogLevel l, const std::string& t) {
        FILE* f = l == LogLevel::Log ? stdout : stderr;
        if (l == LogLevel::Log)
            std::fprintf(f, "%s\n", t.c_str());
        else
            std::fprintf(f, "%s: %s\n", logLevelName(l), t.c_str());
        std::fflush(f);
    };
}
void emit(LogLevel l, const std::string& t) {
    // Copy first: a sink may add or remove sinks.
    auto copy = sinks().sinks;
    // A sink removed during this loop still gets the current message; one added hears only later
    // ones.
    for (auto& [id, s] : copy) s(l, t);
}
}  // namespace

const char* logLevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Log: return "log";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

int addLogSink(LogSink sink) {
    auto& s = sinks();
    int id = s.next++;
    s.sinks[id] = std::move(sink);
    return id;
}

void removeLogSink(int id) { sinks().sinks.erase(id); }

void resetLogSinks(bool console) {
    auto& s = sinks();
    // The id counter is kept, so a LogCapture that outlives the reset cannot remove a newer sink.
    s.sinks.clear();
    if (console) addConsole(s);
}

void log(const std::string& t) { emit(LogLevel::Log, t); }
void warning(const std::string& t) { emit(LogLevel::Warning, t); }
void error(const std::string& t) { emit(LogLevel::Error, t); }

std::string formatFloat(float v) {
#ifdef __EMSCRIPTEN__  // its libc++ has no floating-point to_chars; fmt's shortest form is the same digits
    return fmt::format("{}", v);
#else
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so r.ptr marks the end.
    return std::string(buf, r.ptr);
#endif
}

std::string formatVec3(const Vec3& v) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z); }

LogCapture::LogCapture() {
    // The sink holds this, so the destructor must remove it.
    id_ = addLogSink([this](LogLevel l, const std::string& t) { entries_.push_back({l, t}); });
}
LogCapture::~LogCapture() { removeLogSink(id_); }
bool LogCapture::contains(std::string_view t) const { return count(t) > 0; }
// Compares whole texts: "fail" does not match "failed".
int LogCapture::count(std::string_view t) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.text == t) ++n;
    return n;
}

}  // namespace eng
