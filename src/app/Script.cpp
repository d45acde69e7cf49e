/*
 * Turns JSON Lines text into a list of actions ordered by frame. loadScript opens the file and
 * parseScript walks its lines, sending those that are not skipped through parseLine for the JSON
 * and parseAction for the fields. Helpers report a problem by throwing a LineError with no
 * position; parseScript catches it and throws a ScriptError that carries the file and line. The
 * first bad line ends the parse, so a caller gets the whole script or nothing. checkScriptEnd is a
 * separate pass, for a caller that knows the frame count.
 */
#include "app/Script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

namespace fw {

namespace {

using nlohmann::json;

/// A problem on the current line; parseScript adds "<file>:<line>: ".
struct LineError {
    std::string what;
};

// Being noreturn lets functions such as require and choice end in this call without a return
// value.
[[noreturn]] void fail(std::string what) { throw LineError{std::move(what)}; }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

/// The fields each action may have besides "at" and "do".
const std::map<std::string, std::set<std::string>>& actionFields() {
    // Must stay in step with the branches of parseAction. A field read there but not listed here
    // is rejected as unknown before the branch runs, and an action listed here without a branch
    // would be accepted with default members.
    static const std::map<std::string, std::set<std::string>> fields = {
        {"click", {"object", "with"}},
        {"tap", {"x", "y", "with"}},
        {"touch", {"touches"}},
        {"mouse", {"x", "y", "left", "right", "scroll"}},
        {"key", {"key", "state"}},
        {"native", {"object", "method", "arg"}},
        {"snapshot", {}},
        {"screenshot", {"file"}},
        {"quit", {"code"}},
        {"pick", {"id"}},
    };
    return fields;
}

/// Reads the fields of one JSON object; `prefix` names it in messages ("touches[0].").
class Fields {
public:
    Fields(const json& obj, std::string owner, std::string prefix)
        : obj_(obj), owner_(std::move(owner)), prefix_(std::move(prefix)) {}

    const json* find(const char* name) const {
        auto it = obj_.find(name);
        return it == obj_.end() ? nullptr : &*it;
    }
    const json& require(const char* name) const {
        if (const json* v = find(name)) return *v;
        // The owner is named only for a top-level field of a known action. A missing "at" is
        // reported by name alone, and a missing id in the first touch as "touches[0].id".
        if (!owner_.empty() && prefix_.empty()) fail("missing field " + inQuotes(name) + " in " + inQuotes(owner_));
        fail("missing field " + inQuotes(prefix_ + name));
    }
    std::string name(const char* field) const { return inQuotes(prefix_ + field); }

    int integer(const json& v, const char* field, long long lo, long long hi, const std::string& rule) const {
        bool ok = false;
        long long n = 0;
        // Has to come before the signed test, which is also true for unsigned values. The
        // comparison is made unsigned because 18446744073709551615 would turn into -1 as a long
        // long and pass as a touch id. It relies on hi not being negative.
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            ok = u <= (unsigned long long)hi;
            n = ok ? (long long)u : 0;
        } else if (v.is_number_integer()) {
            n = v.get<long long>();
            ok = true;
        }
        // Callers keep lo and hi within the range of int, so the narrowing below loses nothing. A
        // literal such as 1.0 is a float to the parser, leaves ok false and fails here.
        if (!ok || n < lo || n > hi) fail("field " + name(field) + " must be " + rule);
        return int(n);
    }
    int requireInt(const char* field, long long lo, long long hi, const std::string& rule) const {
        return integer(require(field), field, lo, hi, rule);
    }
    int optionalInt(const char* field, int def, long long lo, long long hi, const std::string& rule) const {
        const json* v = find(field);
        return v ? integer(*v, field, lo, hi, rule) : def;
    }

    float number(const json& v, const char* field) const {
        if (!v.is_number()) fail("field " + name(field) + " must be a number");
        double d = v.get<double>();
        // Checked while still a double: 1e39 is finite there but has no float value, so it must be
        // refused before the cast.
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
            fail("field " + name(field) + " must be a number within float range");
        return float(d);
    }
    float requireNumber(const char* field) const { return number(require(field), field); }
    float optionalNumber(const char* field, float def) const {
        const json* v = find(field);
        return v ? number(*v, field) : def;
    }

    std::string string(const json& v, const char* field, bool allowEmpty) const {
        if (!v.is_string() || (!allowEmpty && v.get_ref<const std::string&>().empty()))
            fail("field " + name(field) + (allowEmpty ? " must be a string" : " must be a non-empty string"));
        return v.get<std::string>();
    }
    std::string requireString(const char* field) const { return string(require(field), field, false); }
    std::string optionalString(const char* field, const std::string& def) const {
        const json* v = find(field);
        return v ? string(*v, field, true) : def;
    }

    /// One of the given words, as its index; `rule` lists them for the message.
    template <size_t N>
    int choice(const json& v, const char* field, const char* const (&words)[N], const std::string& rule) const {
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            for (size_t i = 0; i < N; ++i)
                if (s == words[i]) return int(i);
        }
        fail("field " + name(field) + " must be " + rule);
    }

    /// Every field must be one of `allowed` (or "at" / "do" at the top level).
    void rejectUnknown(const std::set<std::string>& allowed, bool topLevel) const {
        for (const auto& [k, v] : obj_.items()) {
            // "at" and "do" belong to every action and are left out of the table. Inside a touch
            // record they count as unknown.
            if (topLevel && (k == "at" || k == "do")) continue;
            if (allowed.count(k)) continue;
            if (prefix_.empty()) fail("unknown field " + inQuotes(k) + " in " + inQuotes(owner_));
            fail("unknown field " + inQuotes(prefix_ + k));
        }
    }

private:
    // Held by reference, so the JSON value must outlive this reader. In parseAction both readers
    // look into the local doc, which lasts until the action is built.
    const json& obj_;
    std::string owner_;
    std::string prefix_;
};

constexpr long long kIntMin = std::numeric_limits<int>::min();
constexpr long long kIntMax = std::numeric_limits<int>::max();

ScriptPointer pointer(const Fields& f) {
    // The index of the word is cast to ScriptPointer, so the order must match the enum: "touch" is
    // index 1, which is ScriptPointer::Touch.
    static const char* const words[] = {"mouse", "touch"};
    const json* v = f.find("with");
    return v ? ScriptPointer(f.choice(*v, "with", words, "\"mouse\" or \"touch\"")) : ScriptPointer::Mouse;
}

ScriptButton button(const Fields& f, const char* field) {
    static const char* const words[] = {"down", "held", "up"};
    const json* v = f.find(field);
    if (!v) return ScriptButton::None;
    // None is 0 and has no word, so indexes move up by one: "held" is index 1 and becomes 2,
    // ScriptButton::Held.
    return ScriptButton(1 + f.choice(*v, field, words, "\"down\", \"held\" or \"up\""));
}

ScriptTouch touchRecord(const json& v, size_t index) {
    std::string path = "touches[" + std::to_string(index) + "]";
    if (!v.is_object()) fail("field " + inQuotes(path) + " must be an object");
    Fields f(v, path, path + ".");
    // Done before the fields are read, so a misspelt "phas" is reported as an unknown field and
    // not as a missing "phase".
    f.rejectUnknown({"id", "phase", "x", "y", "dx", "dy"}, false);
    static const char* const phases[] = {"began", "moved", "stationary", "ended", "canceled"};
    // The index chosen below is cast straight to the enum, so the words must keep its order; this
    // pins the last one.
    static_assert(int(eng::TouchPhase::Canceled) == 4, "phases follow eng::TouchPhase");
    ScriptTouch t;
    t.id = f.requireInt("id", kIntMin, kIntMax, "an integer");
    t.phase = eng::TouchPhase(
        f.choice(f.require("phase"), "phase", phases, "\"began\", \"moved\", \"stationary\", \"ended\" or \"canceled\""));
    t.x = f.requireNumber("x");
    t.y = f.requireNumber("y");
    t.dx = f.optionalNumber("dx", 0);
    t.dy = f.optionalNumber("dy", 0);
    return t;
}

/// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 5: ..."
/// becomes "column 5: ..." (a script line is always line 1 to the parser).
std::string describeJsonError(const json::exception& e) {
    std::string w = e.what();
    for (const std::string marker : {"parse error at line 1, ", "parse error at "}) {
        size_t p = w.find(marker);
        if (p != std::string::npos) return w.substr(p + marker.size());
    }
    // Errors that are not syntax errors, such as a number too large for a double, have no position
    // marker; only the bracketed exception name is cut off.
    size_t p = w.find("] ");
    return p != std::string::npos ? w.substr(p + 2) : w;
}

/// Key names the engine's input knows: "A".."Z", "0".."9", "F1".."F12" and these.
bool knownKey(const std::string& k) {
    static const std::set<std::string> named = {"Escape", "LeftShift", "RightShift", "LeftControl", "Space", "Return",
                                                "Tab",    "Backspace", "Up",         "Down",        "Left",  "Right",
                                                "LeftAlt", "RightAlt"};
    if (k.size() == 1) return (k[0] >= 'A' && k[0] <= 'Z') || (k[0] >= '0' && k[0] <= '9');
    // The length and digit tests come first so that stoi sees one or two digits and cannot throw.
    // "F12" passes, "F13" fails the range and "F01" fails on its leading zero. A lone "F" was
    // already accepted above as a letter.
    if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F' && k.find_first_not_of("0123456789", 1) == std::string::npos) {
        int n = std::stoi(k.substr(1));
        return n >= 1 && n <= 12 && k[1] != '0';
    }
    return named.count(k) > 0;
}

json parseLine(const std::string& text) {
    // nlohmann stops at a NUL as if the input ended there; what follows it would be ignored.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        fail("a NUL byte at column " + std::to_string(nul + 1));
    // Track keys per open object: a repeated key would silently win in nlohmann.
    std::vector<std::set<std::string>> open;
    // Keeps the first repeated key only. It is reported after the parse has finished, so a syntax
    // error further along the line takes precedence.
    std::string duplicate;
    json::parser_callback_t cb = [&](int, json::parse_event_t ev, json& parsed) {
        switch (ev) {
        case json::parse_event_t::object_start:
            // Each object gets its own set: "id" in two touch records is no repeat, while "at"
            // twice in the same object is.
            open.emplace_back();
            break;
        case json::parse_event_t::object_end:
            if (!open.empty()) open.pop_back();
            break;
        case json::parse_event_t::key:
            if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second && duplicate.empty())
                duplicate = parsed.get<std::string>();
            break;
        default:
            break;
        }
        // Returning false would make the parser drop the value from the document; the callback
        // only watches.
        return true;
    };
    json doc;
    try {
        doc = json::parse(text, cb);
    } catch (const json::exception& e) {
        fail("not valid JSON (" + describeJsonError(e) + ")");
    }
    if (!duplicate.empty()) fail("duplicate field " + inQuotes(duplicate));
    return doc;
}

ScriptAction parseAction(const std::string& text) {
    json doc = parseLine(text);
    if (!doc.is_object()) {
        std::string t = doc.type_name();
        // Of the type names that can reach this point, only "array" starts with a vowel.
        fail("expected a JSON object, not " + std::string(t == "array" ? "an " : "a ") + t);
    }

    ScriptAction a;
    // This reader has no owner because the action's name is not known until "do" has been read;
    // the second reader below carries it.
    Fields top(doc, "", "");
    a.at = top.requireInt("at", 0, kIntMax, "a non-negative integer");
    const json& kind = top.require("do");
    if (!kind.is_string()) fail("field \"do\" must be a string");
    a.kind = kind.get<std::string>();
    auto known = actionFields().find(a.kind);
    if (known == actionFields().end()) fail("unknown action " + inQuotes(a.kind));

    Fields f(doc, a.kind, "");
    f.rejectUnknown(known->second, true);
    const std::string& k = a.kind;
    if (k == "click") {
        a.object = f.requireString("object");
        a.with = pointer(f);
    } else if (k == "tap") {
        a.x = f.requireNumber("x");
        a.y = f.requireNumber("y");
        a.with = pointer(f);
    } else if (k == "touch") {
        const json& list = f.require("touches");
        if (!list.is_array()) fail("field \"touches\" must be an array");
        // An empty array is accepted and gives an action with no touches. The index is passed on
        // so that messages can name the record.
        for (size_t i = 0; i < list.size(); ++i) a.touches.push_back(touchRecord(list[i], i));
    } else if (k == "mouse") {
        a.x = f.requireNumber("x");
        a.y = f.requireNumber("y");
        a.left = button(f, "left");
        a.right = button(f, "right");
        a.scroll = f.optionalNumber("scroll", 0);
    } else if (k == "key") {
        static const char* const states[] = {"down", "up"};
        a.key = f.requireString("key");
        if (!knownKey(a.key)) fail("field \"key\": no key named " + inQuotes(a.key));
        a.down = f.choice(f.require("state"), "state", states, "\"down\" or \"up\"") == 0;
    } else if (k == "native") {
        a.object = f.requireString("object");
        a.method = f.requireString("method");
        a.arg = f.optionalString("arg", "");
    } else if (k == "screenshot") {
        a.file = f.requireString("file");
    } else if (k == "quit") {
        a.code = f.optionalInt("code", 0, 0, 255, "an integer from 0 to 255");
    } else if (k == "pick") {
        a.id = f.requireInt("id", 0, kIntMax, "a non-negative integer");
    }
    // "snapshot" has no fields.
    return a;
}

bool skipped(const std::string& line) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos) return true;
    // At the end of a line compare sees fewer than two characters, so a lone "/" is not taken for
    // a comment and goes on to fail as JSON.
    return line[p] == '#' || line.compare(p, 2, "//") == 0;
}

}  // namespace

std::vector<ScriptAction> parseScript(std::istream& in, const std::string& fileName) {
    std::vector<ScriptAction> actions;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before the skip, so blank and comment lines keep the numbers in step with the
        // file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // scripts written on Windows
        if (skipped(line)) continue;
        try {
            ScriptAction a = parseAction(line);
            a.line = number;
            actions.push_back(std::move(a));
        } catch (const LineError& e) {
            throw ScriptError(fileName + ":" + std::to_string(number) + ": " + e.what);
        }
    }
    // getline stops the loop at the end of the file and on a read failure alike; without this test
    // a script cut short by a failure would pass as complete.
    if (in.bad()) throw ScriptError(fileName + ": read error after line " + std::to_string(number));
    std::stable_sort(actions.begin(), actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.at < b.at; });
    return actions;
}

void checkScriptEnd(const std::vector<ScriptAction>& actions, int frames, const std::string& fileName) {
    // Frames count from 0, so a run of 600 ends at 599: an action at 599 passes and one at 600
    // throws. On a list sorted by parseScript the action named is the earliest one too late, not
    // necessarily the first in the file.
    for (const ScriptAction& a : actions)
        if (a.at >= frames)
            throw ScriptError(fileName + ":" + std::to_string(a.line) + ": frame " + std::to_string(a.at) +
                              " is past the last frame of the run (" + std::to_string(frames - 1) + ")");
}

std::vector<ScriptAction> loadScript(const std::string& path) {
    std::error_code ec;
    // Some platforms open a directory as a stream and fail only on reading, hence the test up
    // front. With ec a missing path does not throw here but reaches the open error below.
    if (std::filesystem::is_directory(path, ec)) throw ScriptError(path + ": cannot open script (it is a directory)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError(path + ": cannot open script (" + std::generic_category().message(errno) + ")");
    return parseScript(in, path);
}

}  // namespace fw
