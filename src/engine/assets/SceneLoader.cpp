/*
 * Turns JSON scene and template text into live objects in a World, refusing malformed input with a
 * LoadError whose message says where the trouble is. Text is parsed into a document, then one pass
 * creates objects and attaches components while noting each component's fields as Pending, and a
 * second pass fills those fields in. The split lets a reference name an object that appears later
 * in the same file or batch. Pending entries point into the parsed document, so that document has
 * to outlive the second pass. One Budget is shared by everything a single load pulls in, base
 * scenes and template folders included.
 */
#include "engine/assets/SceneLoader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/assets/SoundSynth.h"
#include "engine/particles/ParticleSim.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/runtime/Resources.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace eng {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// A component that exists but whose fields are still unread. `fields` points into the parsed
// document, so the document must neither move nor be destroyed before applyFields has run.
// `fileRoot` is the template's top object, or null in a scene, and decides where reference paths
// start.
struct Pending {
    Component* comp;
    const Json* fields;
    std::string where;  // "file: path: Type"
    SceneObject* fileRoot;
};

struct FileCtx {
    std::string file;
    Json doc;
};

// Marked noreturn so that functions with a result can end in fail() without a return statement
// after it.
[[noreturn]] void fail(const std::string& msg) { throw LoadError(msg); }

/// 5, 2.5, 1e+09: short, for messages.
std::string fmtNumber(double v) {
    // Six significant digits at most, so 16777217 reads 1.67772e+07; even the longest such text
    // fits well inside 32 bytes.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool isNumber(const Json& j) { return j.is_number(); }

float num(const Json& j, const std::string& where) {
    if (!isNumber(j)) fail(where + ": expected a number, got " + j.dump());
    double d = j.get<double>();
    // Checked as a double, before narrowing: 1e39 is a valid double but has no float value, and
    // converting it first would be undefined. Very small numbers pass and may round to 0.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
        fail(where + ": " + j.dump() + " is out of range");
    return float(d);
}

/// An integer field that fits an int.
int integer(const Json& j, const std::string& where) {
    // The test is on how the number was written: 3 is accepted, while 3.0 is parsed as a
    // floating-point value and refused.
    if (!j.is_number_integer()) fail(where + ": expected an integer, got " + j.dump());
    // Unsigned values need their own comparison. 18446744073709551615 read as int64_t would become
    // -1 and slip through the signed range test.
    if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                               : (j.get<int64_t>() < std::numeric_limits<int>::min() ||
                                  j.get<int64_t>() > std::numeric_limits<int>::max()))
        fail(where + ": " + j.dump() + " is out of range");
    return int(j.get<int64_t>());
}

Vec3 vec3(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3) fail(where + ": expected [x, y, z], got " + j.dump());
    return {num(j[0], where), num(j[1], where), num(j[2], where)};
}

// Accepts "#rrggbb", "#rrggbbaa", or an array of three or four numbers; alpha is 1 where it is
// left out. For example "#ff8000" gives 1, 128/255 (about 0.502), 0 and alpha 1. Array channels
// are taken as they stand, without clamping, so values above 1 are kept.
Color color(const Json& j, const std::string& where) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            auto hex = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f; };
            try {
                return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
            } catch (...) {
            }
        }
        fail(where + ": expected a colour \"#rrggbb\" or [r, g, b, a], got " + j.dump());
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        fail(where + ": expected a colour [r, g, b] or [r, g, b, a], got " + j.dump());
    return {num(j[0], where), num(j[1], where), num(j[2], where), j.size() == 4 ? num(j[3], where) : 1.0f};
}

// Two forms. A plain array spreads its colours evenly and takes the alpha keys from the same
// colours; an object gives colour keys and alpha keys separately, each with its own t. In the
// object form either list may be missing and then stays empty, and keys keep the file's order.
Gradient gradient(const Json& j, const std::string& where) {
    Gradient g;
    if (j.is_array()) {
        // Evenly spaced colours.
        size_t n = j.size();
        if (n == 0) return g;
        for (size_t i = 0; i < n; ++i) {
            Color c = color(j[i], where);
            // Three colours land at t 0, 0.5 and 1. A single colour is put at 0, since n - 1 would
            // make the division 0 / 0.
            float t = n == 1 ? 0.0f : float(i) / float(n - 1);
            g.colorKeys.push_back({t, c});
            g.alphaKeys.push_back({t, c.a});
        }
        return g;
    }
    if (!j.is_object()) fail(where + ": expected a gradient (array of colours or {colors, alphas}), got " + j.dump());
    for (auto& [k, v] : j.items()) {
        if (k == "colors") {
            if (!v.is_array()) fail(where + ": \"colors\" must be an array of [t, r, g, b]");
            for (auto& e : v) {
                if (!e.is_array() || e.size() != 4) fail(where + ": colour key must be [t, r, g, b], got " + e.dump());
                // The colour key's own alpha is fixed at 1 because transparency in this form comes
                // from "alphas".
                g.colorKeys.push_back({num(e[0], where), {num(e[1], where), num(e[2], where), num(e[3], where), 1}});
            }
        } else if (k == "alphas") {
            if (!v.is_array()) fail(where + ": \"alphas\" must be an array of [t, a]");
            for (auto& e : v) {
                if (!e.is_array() || e.size() != 2) fail(where + ": alpha key must be [t, a], got " + e.dump());
                g.alphaKeys.push_back({num(e[0], where), num(e[1], where)});
            }
        } else {
            fail(where + ": unknown gradient key \"" + k + "\"");
        }
    }
    return g;
}

// JSON null means no clip and is accepted, also as an entry of a list, where it keeps its place.
// An unknown name fails the load at once, even though the sound itself may be made later.
ClipPtr clip(const Json& j, const std::string& where) {
    if (j.is_null()) return nullptr;
    if (!j.is_string()) fail(where + ": expected a sound name, got " + j.dump());
    // A handle: while the synthesiser works in the background the clip fills in later,
    // and the load does not wait for it.
    ClipPtr c = soundHandle(j.get<std::string>());
    if (!c) fail(where + ": no sound named \"" + j.get<std::string>() + "\"");
    return c;
}

// Reads one component's fields out of its JSON object. The component calls visit() with each
// field's name and a reference to it; take() finds the JSON value, and a field the file leaves out
// keeps the value it already had. After the component has presented its fields, finish() reports
// keys that nobody asked for, which catches misspelt names.
class LoadVisitor : public FieldVisitor {
public:
    LoadVisitor(World& w, const Json& fields, std::string where, SceneObject* fileRoot)
        : w_(w), j_(fields), where_(std::move(where)), root_(fileRoot) {}

    // Must run after visitFields(): `seen_` is filled by take(), so calling this earlier would
    // report valid fields as unknown.
    void finish() {
        for (auto& [k, v] : j_.items())
            if (!seen_.count(k)) fail(where_ + ": unknown field \"" + k + "\"");
    }

    void visit(const char* n, bool& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_boolean()) fail(at(n) + ": expected true or false, got " + j->dump());
            v = j->get<bool>();
        }
    }
    void visit(const char* n, int& v, bool s) override {
        if (const Json* j = take(n, s)) v = integer(*j, at(n));
    }
    void visit(const char* n, float& v, bool s) override {
        if (const Json* j = take(n, s)) v = num(*j, at(n));
    }
    void visit(const char* n, std::string& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_string()) fail(at(n) + ": expected a string, got " + j->dump());
            v = j->get<std::string>();
        }
    }
    void visit(const char* n, std::vector<int>& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_array()) fail(at(n) + ": expected a list of integers, got " + j->dump());
            // The file's list replaces the default one instead of being appended to it.
            v.clear();
            for (auto& e : *j) {
                if (!e.is_number_integer()) fail(at(n) + ": expected an integer, got " + e.dump());
                v.push_back(e.get<int>());
            }
        }
    }
    void visit(const char* n, std::vector<std::string>& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_array()) fail(at(n) + ": expected a list of strings, got " + j->dump());
            v.clear();
            for (auto& e : *j) {
                if (!e.is_string()) fail(at(n) + ": expected a string, got " + e.dump());
                v.push_back(e.get<std::string>());
            }
        }
    }
    void visit(const char* n, Vec2& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_array() || j->size() != 2) fail(at(n) + ": expected [a, b], got " + j->dump());
            v = {num((*j)[0], at(n)), num((*j)[1], at(n))};
        }
    }
    void visit(const char* n, Vec3& v, bool s) override {
        if (const Json* j = take(n, s)) v = vec3(*j, at(n));
    }
    void visit(const char* n, Color& v, bool s) override {
        if (const Json* j = take(n, s)) v = color(*j, at(n));
    }
    void visit(const char* n, Gradient& v, bool s) override {
        if (const Json* j = take(n, s)) v = gradient(*j, at(n));
    }
    void visit(const char* n, ClipPtr& v, bool s) override {
        if (const Json* j = take(n, s)) v = clip(*j, at(n));
    }
    void visit(const char* n, std::vector<ClipPtr>& v, bool s) override {
        if (const Json* j = take(n, s)) {
            if (!j->is_array()) fail(at(n) + ": expected a list of sound names, got " + j->dump());
            v.clear();
            for (auto& e : *j) v.push_back(clip(e, at(n)));
        }
    }
    void visit(const char* n, MaterialPtr& v, bool s) override {
        const Json* j = take(n, s);
        if (!j) return;
        if (j->is_null()) {
            v = nullptr;
            return;
        }
        if (!j->is_object()) fail(at(n) + ": expected a material {color, texture, offset, scale, lit, specular, blend}");
        // Starts from a fresh Material, so keys left out take the defaults of Material and not
        // those of a material the field held before. Each field read this way gets a Material
        // object of its own.
        auto m = std::make_shared<Material>();
        for (auto& [k, e] : j->items()) {
            std::string w = at(n) + "." + k;
            if (k == "name") {
                if (!e.is_string()) fail(w + ": expected a string");
                m->name = e.get<std::string>();
            } else if (k == "color") {
                m->color = color(e, w);
            } else if (k == "texture") {
                if (!e.is_string()) fail(w + ": expected a texture name");
                m->texture = e.get<std::string>();
            } else if (k == "offset" || k == "scale") {
                if (!e.is_array() || e.size() != 2) fail(w + ": expected [u, v]");
                Vec2 uv{num(e[0], w), num(e[1], w)};
                (k == "offset" ? m->textureOffset : m->textureScale) = uv;
            } else if (k == "specular") {
                m->specular = num(e, w);
            } else if (k == "lit") {
                if (!e.is_boolean()) fail(w + ": expected true or false");
                m->lit = e.get<bool>();
            } else if (k == "blend") {
                // A value that is not a string becomes "" here, matches none of the three modes
                // and so ends in the same message as a wrong name.
                std::string b = e.is_string() ? e.get<std::string>() : "";
                if (b == "Opaque") m->blend = BlendMode::Opaque;
                else if (b == "Alpha") m->blend = BlendMode::Alpha;
                else if (b == "Additive") m->blend = BlendMode::Additive;
                else fail(w + ": expected \"Opaque\", \"Alpha\" or \"Additive\", got " + e.dump());
            } else {
                fail(at(n) + ": unknown material key \"" + k + "\"");
            }
        }
        v = m;
    }
    void visit(const char* n, std::vector<ParticleBurst>& v, bool s) override {
        const Json* j = take(n, s);
        if (!j) return;
        if (!j->is_array()) fail(at(n) + ": expected a list of bursts");
        v.clear();
        for (auto& e : *j) {
            if (!e.is_object()) fail(at(n) + ": a burst is {time, count, cycles, interval}");
            // A new burst per entry, so keys missing from one entry fall back to the defaults and
            // do not carry over from the entry before. Limits on count, cycles and times are
            // tested later, in checkEmitter().
            ParticleBurst b;
            for (auto& [k, x] : e.items()) {
                std::string w = at(n) + "." + k;
                if (k == "time") b.time = num(x, w);
                else if (k == "count") b.count = integer(x, w);
                else if (k == "cycles") b.cycles = integer(x, w);
                else if (k == "interval") b.interval = num(x, w);
                else fail(at(n) + ": unknown burst key \"" + k + "\"");
            }
            v.push_back(b);
        }
    }
    void visitEnum(const char* n, int& v, const EnumInfo& info, bool s) override {
        const Json* j = take(n, s);
        if (!j) return;
        if (j->is_string()) {
            // The name has to match a member exactly, including upper and lower case. An unmatched
            // string falls out of the loop to the message at the end, which lists the accepted
            // names.
            for (auto& m : info.members)
                if (j->get<std::string>() == m.second) {
                    v = m.first;
                    return;
                }
        } else if (j->is_number_integer() && j->get<int64_t>() >= std::numeric_limits<int>::min() &&
                   j->get<int64_t>() <= std::numeric_limits<int>::max()) {
            int x = int(j->get<int64_t>());
            // A number is accepted as well, but only if it belongs to a named member; otherwise a
            // value with no meaning could reach the component.
            if (info.nameOf(x)) {
                v = x;
                return;
            }
        }
        std::string names;
        for (auto& m : info.members) names += std::string(names.empty() ? "" : ", ") + m.second;
        fail(at(n) + ": expected one of " + names + ", got " + j->dump());
    }
    void visitRefList(const char* n, std::vector<RefBase>& refs, RefKind kind, bool s) override {
        const Json* j = take(n, s);
        if (!j) return;
        if (!j->is_array()) fail(at(n) + ": expected a list of references, got " + j->dump());
        refs.clear();
        for (const Json& e : *j) {
            // "template:*" stands for every template that has the wanted component,
            // in template name order, so a new template file joins the list by itself.
            if (e.is_string() && e.get<std::string>() == "template:*" && kind.componentType) {
                // Templates without the component are passed over, not reported, so the list may
                // gain nothing. The wildcard works in lists that want a component; elsewhere the
                // text goes to resolveRef() like an ordinary name.
                for (const std::string& name : w_.templateNames())
                    if (SceneObject* t = w_.findTemplate(name))
                        if (Component* c = t->componentByType(kind.componentType)) refs.push_back({t->id(), c->serial()});
                continue;
            }
            // The empty slot is added first and filled in place, so a null entry stays in the list
            // as an empty reference and later entries keep their index.
            refs.emplace_back();
            resolveRef(n, e, refs.back(), kind);
        }
    }
    void visitRef(const char* n, RefBase& r, RefKind kind, bool s) override {
        const Json* j = take(n, s);
        if (j) resolveRef(n, *j, r, kind);
    }

private:
    // Resolves one reference to object and component ids. "template:NAME" looks among the
    // registered templates; other text is a path, taken from the template's root while a template
    // loads and from the scene's roots otherwise. The target must already exist, which is why this
    // runs in the second pass. Null clears the reference, and a path that leads nowhere fails the
    // load.
    void resolveRef(const char* n, const Json& jr, RefBase& r, RefKind kind) {
        const Json* j = &jr;
        if (j->is_null()) {
            r = {};
            return;
        }
        if (!j->is_string()) fail(at(n) + ": expected a reference (path, \"template:NAME\" or null), got " + j->dump());
        std::string p = j->get<std::string>();
        SceneObject* target = nullptr;
        // Tests for the prefix at position 0 only; "template:" has 9 characters, so substr(9)
        // leaves the bare name.
        if (p.rfind("template:", 0) == 0) {
            target = w_.findTemplate(p.substr(9));
            if (!target) fail(at(n) + ": no template named \"" + p.substr(9) + "\"");
        } else if (root_) {
            // "." names the template's own root, which a path below that root could not reach.
            if (p == ".") {
                target = root_;
            } else {
                Transform* t = root_->transform().find(p);
                target = t ? &t->object() : nullptr;
            }
        } else {
            // In a scene: a path from the scene roots.
            auto slash = p.find('/');
            // Root names may repeat. For "Yard/Gate" a first root called Yard without a Gate does
            // not end the search; the next Yard is tried, and the first full match wins.
            for (SceneObject* r2 : w_.roots())
                if (r2->name == p.substr(0, slash)) {
                    if (slash == std::string::npos) {
                        target = r2;
                    } else if (Transform* t = r2->transform().find(p.substr(slash + 1))) {
                        target = &t->object();
                    }
                    if (target) break;
                }
        }
        if (!target) fail(at(n) + ": reference \"" + p + "\" resolves to nothing");
        // No component type means that the field refers to the object itself; the component part
        // is then 0.
        if (!kind.componentType) {
            r = {target->id(), 0};
            return;
        }
        // The component is looked up now, so a reference to an object of the wrong sort stops the
        // load with a message instead of failing during play.
        Component* c = target->componentByType(kind.componentType);
        if (!c) fail(at(n) + ": \"" + p + "\" has no " + kind.componentType);
        r = {target->id(), c->serial()};
    }

    // Reads the name as a plain string, then has Resources check it for this kind of resource.
    // checkName() answers with the reason for a refusal, or an empty string if the name is
    // accepted. A name that is merely the field's default is not checked.
    void visitResource(const char* n, std::string& v, ResourceKind kind, bool s) override {
        visit(n, v, s);
        if (!j_.contains(n)) return;  // the default stays
        std::string why = Resources::checkName(w_, kind, v);
        if (!why.empty()) fail(at(n) + ": " + why);
    }

    std::string at(const char* n) const { return where_ + ": field \"" + n + "\""; }
    // Gives the JSON value for a field, or nullptr if the file does not mention it. State fields
    // are computed at run time, so a file that sets one is refused whatever its value. Finding a
    // field also marks it as seen for finish().
    const Json* take(const char* n, bool state) {
        auto it = j_.find(n);
        if (it == j_.end()) return nullptr;
        if (state) fail(at(n) + ": is set by the game, not by scene files");
        seen_.insert(n);
        return &*it;
    }
    World& w_;
    const Json& j_;
    std::string where_;
    // Null while a scene loads; resolveRef() then starts from the world's roots.
    SceneObject* root_;
    std::set<std::string> seen_;
};

// Every key that buildObject() reads has to be listed here, or files using it are refused.
// "instance" is absent because loadScene() sends such entries to placeInstance(); inside
// "children" it is therefore an unknown key.
const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "euler", "scale", "components", "children", "keepAcrossLoads"};

/// What one load may create; a file past these is refused before it can hang the game.
struct Budget {
    // Running total for the whole load. The same Budget is passed by reference through base
    // scenes, template folders and instances, so splitting content over several files does not
    // raise the limit.
    int objects = 0;
    void add(int n, const std::string& where) {
        objects += n;
        if (objects > kMaxLoadObjects)
            fail(where + ": more than " + std::to_string(kMaxLoadObjects) + " objects in one load");
    }
};

// Counts the object itself and its descendants: a root with two children, one of which has a
// child, gives 4.
int subtreeSize(const SceneObject& o) {
    int n = 1;
    for (int i = 0; i < o.transform().childCount(); ++i) n += subtreeSize(o.transform().getChild(i)->object());
    return n;
}

// Creates one object and, by recursion, its children, setting names, tags, flags and transforms
// straight away. Component fields are not read here; they are queued in `pending` for
// applyFields(). `path` grows with the depth, as in "Cake/Shell", so that messages can name the
// exact object.
SceneObject* buildObject(World& w, const Json& j, SceneObject* parent, bool isTemplate, const std::string& file,
                         SceneObject* fileRoot, std::vector<Pending>& pending, const std::string& parentPath,
                         Budget& budget, int level = 0) {
    if (!j.is_object()) fail(file + ": " + (parentPath.empty() ? "" : parentPath + ": ") + "an object must be a JSON object");
    std::string name = "Object";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) fail(file + ": " + (parentPath.empty() ? "" : parentPath + ": ") + "\"name\" must be a string");
        name = it->get<std::string>();
    }
    std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    std::string where = file + ": " + path;
    // Depth, object count and unknown keys are checked before the object is created, so a refused
    // entry adds nothing itself.
    if (level >= kMaxObjectDepth)
        fail(where + ": \"children\" nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    budget.add(1, where);
    for (auto& [k, v] : j.items())
        if (!kObjectKeys.count(k)) fail(where + ": unknown key \"" + k + "\"");
    SceneObject* o = isTemplate ? w.createTemplateObject(name, parent) : w.createObject(name, parent);
    // The top object of a template becomes the starting point for paths in its whole tree, since
    // children receive it as `fileRoot`. In a scene it stays null.
    if (!fileRoot && isTemplate) fileRoot = o;
    if (auto it = j.find("tag"); it != j.end()) {
        if (!it->is_string()) fail(where + ": \"tag\" must be a string");
        o->tag = it->get<std::string>();
    }
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) fail(where + ": \"active\" must be true or false");
        o->setActive(it->get<bool>());
    }
    if (auto it = j.find("keepAcrossLoads"); it != j.end()) {
        if (!it->is_boolean()) fail(where + ": \"keepAcrossLoads\" must be true or false");
        o->keepAcrossLoads = it->get<bool>();
    }
    if (auto it = j.find("position"); it != j.end()) o->transform().setLocalPosition(vec3(*it, where + ": position"));
    if (auto it = j.find("euler"); it != j.end()) o->transform().setLocalEulerAngles(vec3(*it, where + ": euler"));
    if (auto it = j.find("scale"); it != j.end()) o->transform().setLocalScale(vec3(*it, where + ": scale"));
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_object()) fail(where + ": \"components\" must be an object of type: fields");
        for (auto& [type, fields] : it->items()) {
            // Component types are the keys of a JSON object and parseDocument() refuses repeated
            // keys, so a file can give an object at most one component of each type.
            auto c = createComponent(type);
            if (!c) fail(where + ": unknown component \"" + type + "\"");
            if (!fields.is_object()) fail(where + ": " + type + ": fields must be an object");
            // Ownership moves away with the call, so the plain pointer it returns is what the
            // second pass uses.
            Component* raw = w.attachComponent(*o, std::move(c));
            pending.push_back({raw, &fields, where + ": " + type, fileRoot});
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) fail(where + ": \"children\" must be an array");
        for (auto& c : *it) buildObject(w, c, o, isTemplate, file, fileRoot, pending, path, budget, level + 1);
    }
    return o;
}

// {"instance": "template", "name", "tag", "active", "position", "euler", "scale"}:
// a copy of a template placed in the scene.
void placeInstance(World& w, const Json& j, const std::string& file, Budget& budget) {
    const Json& t = j["instance"];
    if (!t.is_string()) fail(file + ": \"instance\" must be a template name");
    std::string where = file + ": " + t.get<std::string>();
    SceneObject* tmpl = w.findTemplate(t.get<std::string>());
    if (!tmpl) fail(where + ": no template named \"" + t.get<std::string>() + "\"");
    // Components and children are not accepted here: an instance can change its name, tag, active
    // flag and transform, while the rest comes from the template.
    static const std::set<std::string> keys = {"instance", "name", "tag", "active", "position", "euler", "scale"};
    for (auto& [k, v] : j.items())
        if (!keys.count(k)) fail(where + ": unknown key \"" + k + "\"");
    // Charges the full size of the copy before making it, so a few short lines that place a large
    // template cannot pass the object limit.
    budget.add(subtreeSize(*tmpl), where);
    // The keys below override the copy one at a time; those left out keep what instantiate()
    // produced.
    SceneObject* o = w.instantiate(*tmpl);
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) fail(where + ": \"name\" must be a string");
        o->name = it->get<std::string>();
    }
    if (auto it = j.find("tag"); it != j.end()) {
        if (!it->is_string()) fail(where + ": \"tag\" must be a string");
        o->tag = it->get<std::string>();
    }
    if (auto it = j.find("active"); it != j.end()) {
        if (!it->is_boolean()) fail(where + ": \"active\" must be true or false");
        o->setActive(it->get<bool>());
    }
    if (auto it = j.find("position"); it != j.end()) o->transform().setLocalPosition(vec3(*it, where + ": position"));
    if (auto it = j.find("euler"); it != j.end()) o->transform().setLocalEulerAngles(vec3(*it, where + ": euler"));
    if (auto it = j.find("scale"); it != j.end()) o->transform().setLocalScale(vec3(*it, where + ": scale"));
}

/// Refuses emitter settings that cannot be meant and would stall a frame or eat memory.
void checkEmitter(const ParticleSystem& ps, const std::string& where) {
    const ParticleParams& p = ps.params;
    auto field = [&](const char* n) { return where + ": field \"" + n + "\": "; };
    // Tests both ends, and both limits are themselves allowed.
    auto atMost = [&](const char* n, double v, double lo, double hi) {
        if (v < lo) fail(field(n) + fmtNumber(v) + " is below " + fmtNumber(lo));
        if (v > hi) fail(field(n) + fmtNumber(v) + " is more than the limit of " + fmtNumber(hi));
    };
    // Equal ends are allowed and give a fixed value. `nonNegative` is set for lifetime and size,
    // while speed and spin may run below 0.
    auto range = [&](const char* n, float a, float b, bool nonNegative) {
        if (nonNegative && a < 0) fail(field(n) + "[" + fmtNumber(a) + ", " + fmtNumber(b) + "] starts below 0");
        if (a > b) fail(field(n) + "[" + fmtNumber(a) + ", " + fmtNumber(b) + "] is inverted (the first must not exceed the second)");
    };
    atMost("maxParticles", p.maxParticles, 0, kMaxParticlesPerEmitter);
    atMost("emissionRate", p.emissionRate, 0, kMaxEmissionRate);
    atMost("emissionPerMeter", p.emissionPerMeter, 0, kMaxEmissionRate);
    // With the largest float as upper limit, the lower bound of 0 is the one that matters here.
    atMost("duration", p.duration, 0, std::numeric_limits<float>::max());
    atMost("startDelay", p.startDelay, 0, std::numeric_limits<float>::max());
    range("startLifetime", p.lifetimeMin, p.lifetimeMax, true);
    range("startSize", p.sizeMin, p.sizeMax, true);
    range("startSpeed", p.speedMin, p.speedMax, false);
    range("spin", p.spinMin, p.spinMax, false);
    for (const ParticleBurst& b : p.bursts) {
        atMost("bursts.count", b.count, 0, kMaxBurstCount);
        // The lower limit is 1, unlike the count above it, which may be 0.
        atMost("bursts.cycles", b.cycles, 1, kMaxBurstCycles);
        atMost("bursts.interval", b.interval, 0, std::numeric_limits<float>::max());
        atMost("bursts.time", b.time, 0, std::numeric_limits<float>::max());
    }
    atMost("trailRate", ps.trailRate, 0, kMaxEmissionRate);
    atMost("onDeathCount", ps.onDeathCount, 0, kMaxBurstCount);
}

// The second pass. Emitter limits are tested after the component's fields are read, because a
// range can be judged only when both of its ends are known. Fields left at their defaults go
// through the same test.
void applyFields(World& w, std::vector<Pending>& pending) {
    for (auto& p : pending) {
        LoadVisitor v(w, *p.fields, p.where, p.fileRoot);
        p.comp->visitFields(v);
        v.finish();
        if (auto* ps = dynamic_cast<ParticleSystem*>(p.comp)) checkEmitter(*ps, p.where);
    }
}

/// nlohmann's "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
/// without its prefix; other texts lose only the bracketed id.
std::string jsonErrorText(const nlohmann::json::exception& e) {
    std::string w = e.what();
    const std::string marker = "parse error at ";
    // Tried first, since a parse error also contains "] " and the fallback below would leave the
    // "parse error at" prefix in place.
    if (size_t p = w.find(marker); p != std::string::npos) return w.substr(p + marker.size());
    if (size_t p = w.find("] "); p != std::string::npos) return w.substr(p + 2);
    return w;
}

/// Parses one document, refusing repeated keys (nlohmann keeps the last one silently,
/// so a second "base" could hide a missing file) and nesting past kMaxJsonDepth (the
/// loader walks objects recursively). Messages name the JSON path where it can be known.
Json parseDocument(const std::string& text, const std::string& file) {
    // One array or object that is still open. `index` is the current element, -1 before the first;
    // `key` is the member being read; `keys` holds the names met so far in this object, for the
    // duplicate test.
    struct Level {
        bool array;
        long index = -1;
        std::string key;
        std::set<std::string> keys;
    };
    std::vector<Level> stack;
    // Joins the open levels into a path. An object at key "objects", an array at index 2 and an
    // object at key "name" give "objects[2].name".
    auto pathText = [&] {
        std::string s;
        for (const Level& l : stack) {
            if (l.array) {
                if (l.index >= 0) s += "[" + std::to_string(l.index) + "]";
            } else if (!l.key.empty()) {
                s += (s.empty() ? "" : ".") + l.key;
            }
        }
        return s;
    };
    // Counts an element of the enclosing array. For a nested container this has to happen before
    // its own level is pushed, or the count would go to the new level instead of the parent.
    auto inArray = [&] {
        if (!stack.empty() && stack.back().array) ++stack.back().index;
    };
    Json::parser_callback_t cb = [&](int, Json::parse_event_t ev, Json& parsed) {
        switch (ev) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            inArray();
            // Compared before the push, so exactly kMaxJsonDepth containers may be open at once.
            if (stack.size() >= size_t(kMaxJsonDepth))
                fail(file + ": nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels");
            stack.push_back({ev == Json::parse_event_t::array_start, -1, {}, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!stack.empty()) stack.pop_back();
            break;
        case Json::parse_event_t::key: {
            const std::string& k = parsed.get_ref<const std::string&>();
            Level& top = stack.back();
            // Cleared so that a duplicate is reported against the object that holds it,
            // "objects[2]: duplicate key ...", and not against the member read before it.
            top.key.clear();
            if (!top.keys.insert(k).second) {
                std::string at = pathText();
                fail(file + ": " + (at.empty() ? "" : at + ": ") + "duplicate key \"" + k + "\"");
            }
            top.key = k;
            break;
        }
        case Json::parse_event_t::value:
            inArray();
            break;
        }
        // Returning false would make the parser drop the value; this callback only observes.
        return true;
    };
    try {
        // A LoadError thrown by fail() inside the callback passes both handlers below, so its
        // message arrives unchanged. parse_error is caught first because it derives from the
        // general exception type.
        return Json::parse(text, cb);
    } catch (const nlohmann::json::parse_error& e) {
        fail(file + ": not valid JSON (" + jsonErrorText(e) + ")");
    } catch (const nlohmann::json::exception& e) {
        // out_of_range: a number past a double (1e400), before its own value event.
        inArray();
        // In [1, 1e400] the first value has set the index to 0 and the extra count above makes it
        // 1, so the message names [1].
        std::string at = pathText();
        fail(file + ": " + (at.empty() ? "" : at + ": ") + jsonErrorText(e));
    }
}

/// The whole of a regular file, at most kMaxFileBytes. O_NONBLOCK: a FIFO must not hang us.
std::string readFile(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) fail(file + ": cannot open (" + std::generic_category().message(errno) + ")");
    // Zeroed so that, if fstat fails, the folder test below reads a defined mode and the message
    // falls back to "not a regular file".
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file examined is the one that will
    // be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        fail(file + (dir ? ": is a folder, not a file" : ": is not a regular file"));
    }
    std::string text;
    char buf[65536];
    for (;;) {
        // A read may return fewer bytes than asked for, so the loop goes on until it returns 0. An
        // interrupted call (EINTR) matches none of the branches and is simply tried again.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
            // Measured on the bytes actually read, so a file that grows meanwhile is still
            // stopped, at most one buffer past the limit. A file of exactly kMaxFileBytes is
            // accepted.
            if (text.size() > kMaxFileBytes) {
                ::close(fd);
                fail(file + ": larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // Saved first, because close() may overwrite errno before the message is built.
            int e = errno;
            ::close(fd);
            fail(file + ": cannot read (" + std::generic_category().message(e) + ")");
        }
    }
    ::close(fd);
    return text;
}

Json parseFile(const std::string& file) { return parseDocument(readFile(file), file); }

Json parseText(const std::string& text, const std::string& name) { return parseDocument(text, name); }

void loadTemplates(World& w, const std::vector<std::pair<std::string, Json>>& docs, Budget& budget) {
    std::vector<Pending> pending;
    for (auto& [file, doc] : docs) {
        SceneObject* root = buildObject(w, doc, nullptr, true, file, nullptr, pending, "", budget);
        // The template's name is the file name without folder and extension: "fx/spark.json"
        // registers as "spark". The "name" inside the file names the object only.
        w.registerTemplate(fs::path(file).stem().string(), root);
    }
    // Runs once the whole batch is registered, so templates may refer to each other in either
    // direction and "template:*" sees the full batch.
    applyFields(w, pending);
}

void templateFolder(World& w, const std::string& folder, Budget& budget) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) fail(folder + ": no such template folder");
    std::vector<std::string> files;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path().string());
    if (ec) fail(folder + ": cannot list the template folder (" + ec.message() + ")");
    // Directory order is unspecified; sorting makes the load order, and the file blamed first when
    // several are wrong, the same on every machine.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<std::string, Json>> docs;
    // The files are all parsed before a template is built, so a syntax error in the last one
    // leaves no half-loaded folder. It also means `docs` has stopped growing by the time Pending
    // entries point into it.
    for (auto& f : files) docs.emplace_back(f, parseFile(f));
    loadTemplates(w, docs, budget);
}

// Works in a fixed order: base scene, templates, settings, objects. Later steps rely on earlier
// ones, since instances need their templates and objects may refer to those of the base. `baseDir`
// is where relative "base" and "templates" names start.
void loadScene(World& w, const Json& doc, const std::string& name, const std::string& baseDir, Budget& budget,
               int depth = 0) {
    if (!doc.is_object()) fail(name + ": a scene must be a JSON object");
    for (auto& [k, v] : doc.items())
        if (k != "templates" && k != "objects" && k != "settings" && k != "base")
            fail(name + ": unknown key \"" + k + "\"");
    // A scene may build on another: the base loads first, this file adds to it.
    if (auto it = doc.find("base"); it != doc.end()) {
        if (!it->is_string()) fail(name + ": \"base\" must be a scene file name");
        // Stops a scene that names itself, directly or through others, as its base. The first file
        // has depth 0, so a chain of up to 8 bases loads.
        if (depth >= 8) fail(name + ": \"base\" scenes nest too deep");
        // Relative to the folder of the file that names it; the base then resolves its own names
        // from its own folder.
        fs::path basePath = fs::path(baseDir) / it->get<std::string>();
        loadScene(w, parseFile(basePath.string()), basePath.string(), basePath.parent_path().string(), budget,
                  depth + 1);
    }
    if (auto it = doc.find("templates"); it != doc.end()) {
        if (!it->is_string()) fail(name + ": \"templates\" must be a folder name");
        templateFolder(w, (fs::path(baseDir) / it->get<std::string>()).string(), budget);
    }
    if (auto it = doc.find("settings"); it != doc.end()) {
        if (!it->is_object()) fail(name + ": \"settings\" must be an object");
        // Written straight into the world's settings. The base has already been applied, so this
        // file overrides just the settings it mentions.
        RenderSettings& rs = w.renderSettings();
        for (auto& [k, v] : it->items()) {
            std::string where = name + ": settings." + k;
            if (k == "nightSky") {
                if (!v.is_boolean()) fail(where + ": expected true or false");
                rs.nightSky = v.get<bool>();
            } else if (k == "ambient") {
                rs.ambient = color(v, where);
            } else if (k == "clearColor") {
                rs.clearColor = color(v, where);
            } else if (k == "fogDensity") {
                rs.fogDensity = num(v, where);
                if (rs.fogDensity < 0 || rs.fogDensity > 1) fail(where + ": expected 0 to 1 (per metre)");
            } else {
                fail(name + ": unknown setting \"" + k + "\"");
            }
        }
    }
    // Opened after the base and templates are done, so it covers this file's objects only. Both
    // ways out below have to close it with endBatch().
    w.beginBatch();
    // A copy of the roots present so far, those of the base scene included. On failure it tells
    // them apart from the new ones, which are removed.
    std::vector<SceneObject*> before = w.roots();
    try {
        std::vector<Pending> pending;
        if (auto it = doc.find("objects"); it != doc.end()) {
            if (!it->is_array()) fail(name + ": \"objects\" must be an array");
            for (auto& o : *it) {
                if (o.is_object() && o.contains("instance"))
                    placeInstance(w, o, name, budget);
                else
                    buildObject(w, o, nullptr, false, name, nullptr, pending, "", budget);
            }
        }
        // The new objects all exist by now and the batch is still open, so fields are complete
        // before the objects wake.
        applyFields(w, pending);
    } catch (...) {
        // Nothing of a scene that failed may run half-set: its objects go before they wake.
        for (SceneObject* r : w.roots())
            if (std::find(before.begin(), before.end(), r) == before.end()) w.destroyImmediate(r);
        w.endBatch();
        throw;
    }
    w.endBatch();
}

/// Runs one load; any other error a library throws becomes a LoadError naming the file.
template <class F>
auto guarded(const std::string& name, F&& f) {
    // LoadError goes through untouched, as it already says where the trouble is. bad_alloc has to
    // come before std::exception, from which it derives, or it would lose its clearer message. The
    // return type follows `f`, so the same wrapper serves loads with and without a result.
    try {
        return f();
    } catch (const LoadError&) {
        throw;
    } catch (const std::bad_alloc&) {
        fail(name + ": out of memory while loading");
    } catch (const std::exception& e) {
        fail(name + ": " + e.what());
    }
}

}  // namespace

void loadTemplateFiles(World& w, const std::vector<std::string>& files) {
    // The first file's name stands in for the group, and only for errors that are not LoadErrors;
    // those name their own file.
    guarded(files.empty() ? std::string("templates") : files.front(), [&] {
        Budget budget;
        std::vector<std::pair<std::string, Json>> docs;
        for (auto& f : files) docs.emplace_back(f, parseFile(f));
        loadTemplates(w, docs, budget);
    });
}

void loadTemplateFolder(World& w, const std::string& folder) {
    guarded(folder, [&] {
        Budget budget;
        templateFolder(w, folder, budget);
    });
}

void loadSceneFile(World& w, const std::string& file) {
    guarded(file, [&] {
        Budget budget;
        loadScene(w, parseFile(file), file, fs::path(file).parent_path().string(), budget);
    });
}

// `name` serves messages only and need not be a real file; `baseDir` is what "base" and
// "templates" are resolved against.
void loadSceneText(World& w, const std::string& text, const std::string& name, const std::string& baseDir) {
    guarded(name, [&] {
        Budget budget;
        loadScene(w, parseText(text, name), name, baseDir, budget);
    });
}

SceneObject* loadTemplateText(World& w, const std::string& text, const std::string& templateName) {
    return guarded(templateName + ".json", [&] {
        Budget budget;
        std::vector<std::pair<std::string, Json>> docs;
        // The ".json" is added so that loadTemplates(), which strips the extension, registers the
        // template under `templateName` again and the lookup below finds it.
        docs.emplace_back(templateName + ".json", parseText(text, templateName + ".json"));
        loadTemplates(w, docs, budget);
        return w.findTemplate(templateName);
    });
}

}  // namespace eng
