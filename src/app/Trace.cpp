/*
 * Writes the events of a run as JSON Lines. While no file is open the writing methods do nothing,
 * and attachLog registers no sink, so open has to come first. The sink keeps pointers to this
 * object and the world, so detachLog must run before either goes away. Log and native-call lines
 * take their frame from setFrame, while snapshot and exit are given theirs.
 */
#include "app/Trace.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/Snapshot.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSnapshot.h"

namespace fw {

using Json = nlohmann::ordered_json;

bool Trace::open(const std::string& path, std::string* error) {
    if (path.empty()) return true;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        if (error) *error = "cannot write trace file " + path;
        return false;
    }
    return true;
}

void Trace::line(const std::string& s) {
    if (!out_.is_open()) return;
    out_ << s << '\n';
    // Flushed per line so that a run which dies midway still leaves the events written before it.
    out_.flush();
}

void Trace::attachLog(eng::World& w) {
    if (!active()) return;
    eng::World* wp = &w;
    sink_ = eng::addLogSink([this, wp](eng::LogLevel l, const std::string& text) {
        Json j;
        j["frame"] = frame_;
        j["time"] = eng::floatJson(float(wp->clock().time));
        j["kind"] = "log";
        j["level"] = eng::logLevelName(l);
        j["text"] = text;
        line(j.dump());
    });
}

void Trace::detachLog() {
    // Zero stands for no sink, which makes a second call, or one without attachLog, harmless.
    if (sink_) eng::removeLogSink(sink_);
    sink_ = 0;
}

void Trace::snapshot(eng::World& w, int frame) {
    if (!active()) return;
    Json j;
    j["frame"] = frame;
    j["time"] = eng::floatJson(float(w.clock().time));
    j["kind"] = "snapshot";
    j["timeScale"] = eng::floatJson(w.clock().timeScale);
    j["objects"] = eng::snapshotWorld(w);
    j["ui"] = eng::snapshotUi(w);
    line(j.dump());
}

void Trace::nativeCall(eng::World& w, const std::string& method, const nlohmann::json& args) {
    if (!active()) return;
    Json j;
    (void)w;
    j["frame"] = frame_;
    j["kind"] = "native-call";
    j["method"] = method;
    j["args"] = args;
    line(j.dump());
}

void Trace::exit(int frame, int code) {
    if (!active()) return;
    Json j;
    j["frame"] = frame;
    j["kind"] = "exit";
    j["code"] = code;
    line(j.dump());
}

}  // namespace fw
