/*
 * Turns live scene state into JSON by letting each component present its fields to a visitor,
 * which writes them under their field names. A component's fields are wrapped into its object's
 * entry, and the world is a flat list of such entries, built by walking down from each root.
 * Hierarchy shows only in the paths and the order. Floats in fields and poses pass through one
 * conversion, so equal values print alike everywhere.
 */
#include "engine/runtime/Snapshot.h"

#include <cstdlib>

#include "engine/particles/ParticleSim.h"
#include "engine/render/Material.h"
#include "engine/runtime/Log.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/World.h"

namespace eng {

using Json = SnapshotJson;

Json floatJson(float v) {
    if (v != v) return nullptr;  // NaN has no JSON form
    // Goes through text because widening 0.1f straight to double would print as
    // 0.10000000149011612; parsing "0.1" gives the double that prints as 0.1.
    return std::strtod(formatFloat(v).c_str(), nullptr);
}

namespace {
Json vecJson(const Vec3& v) { return Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)}); }
Json colorJson(const Color& c) { return Json::array({floatJson(c.r), floatJson(c.g), floatJson(c.b), floatJson(c.a)}); }

// Collects one component's fields in `out`. The JSON type is ordered, so keys appear in the order
// the component visits them. The visitor takes fields by mutable reference but only reads them.
class SnapshotVisitor : public FieldVisitor {
public:
    Json out = Json::object();
    void visit(const char* n, bool& v, bool) override { out[n] = v; }
    void visit(const char* n, int& v, bool) override { out[n] = v; }
    void visit(const char* n, float& v, bool) override { out[n] = floatJson(v); }
    void visit(const char* n, std::string& v, bool) override { out[n] = v; }
    void visit(const char* n, std::vector<int>& v, bool) override { out[n] = v; }
    void visit(const char* n, std::vector<std::string>& v, bool) override { out[n] = v; }
    void visit(const char* n, Vec2& v, bool) override { out[n] = Json::array({floatJson(v.x), floatJson(v.y)}); }
    void visit(const char* n, Vec3& v, bool) override { out[n] = vecJson(v); }
    void visit(const char* n, Color& v, bool) override { out[n] = colorJson(v); }
    void visit(const char* n, Gradient& g, bool) override {
        Json c = Json::array(), a = Json::array();
        // A colour key becomes [time, r, g, b] and an alpha key [time, alpha]; the two lists are
        // separate and may differ in length.
        for (auto& k : g.colorKeys)
            c.push_back(Json::array({floatJson(k.time), floatJson(k.color.r), floatJson(k.color.g), floatJson(k.color.b)}));
        for (auto& k : g.alphaKeys) a.push_back(Json::array({floatJson(k.time), floatJson(k.alpha)}));
        out[n] = {{"colors", c}, {"alphas", a}};
    }
    void visit(const char* n, ClipPtr& v, bool) override { out[n] = v ? Json(v->name) : Json(nullptr); }
    void visit(const char* n, std::vector<ClipPtr>& v, bool) override {
        Json a = Json::array();
        // A null clip still takes its place, so positions in the JSON match those in the field.
        for (auto& c : v) a.push_back(c ? Json(c->name) : Json(nullptr));
        out[n] = a;
    }
    void visit(const char* n, MaterialPtr& m, bool) override {
        if (!m) {
            out[n] = nullptr;
            return;
        }
        // Written out by value, so a change to the material's colour, texture or offset shows up
        // in the snapshot.
        out[n] = {{"color", colorJson(m->color)},
                  {"texture", m->texture},
                  {"offset", Json::array({floatJson(m->textureOffset.x), floatJson(m->textureOffset.y)})}};
    }
    void visit(const char* n, std::vector<ParticleBurst>& v, bool) override {
        Json a = Json::array();
        for (auto& b : v)
            a.push_back({{"time", floatJson(b.time)}, {"count", b.count}, {"cycles", b.cycles}, {"interval", floatJson(b.interval)}});
        out[n] = a;
    }
    void visitEnum(const char* n, int& v, const EnumInfo& info, bool) override {
        const char* name = info.nameOf(v);
        // A value without a name in the enum's table is written as its number instead of being
        // lost.
        out[n] = name ? Json(name) : Json(v);
    }
    // A reference becomes the path of its object, with "template:" in front for a template. It is
    // null when the object no longer resolves, or when a component serial is set and the object
    // has no such component. Serial 0 skips that second check. The path alone does not tell which
    // component is meant.
    static Json refJson(const RefBase& r) {
        SceneObject* o = resolveObject(r.object);
        if (!o || (r.component && !o->componentBySerial(r.component))) return nullptr;
        return o->isTemplate() ? "template:" + o->path() : o->path();
    }
    void visitRef(const char* n, RefBase& r, RefKind, bool) override { out[n] = refJson(r); }
    void visitRefList(const char* n, std::vector<RefBase>& refs, RefKind, bool) override {
        Json a = Json::array();
        for (auto& r : refs) a.push_back(refJson(r));
        out[n] = a;
    }
};

// Adds the parent before its children: a root A with children B and C, where B holds D, gives A,
// B, D, C.
void walk(SceneObject& o, Json& list) {
    list.push_back(snapshotObject(o));
    for (int i = 0; i < o.transform().childCount(); ++i)
        if (Transform* c = o.transform().getChild(i)) walk(c->object(), list);
}
}  // namespace

Json snapshotComponent(Component& c) {
    SnapshotVisitor v;
    c.visitFields(v);
    return v.out;
}

Json snapshotObject(SceneObject& o) {
    // Starts as null and becomes an object at the first key; the order of these assignments is the
    // key order in the output.
    Json j;
    j["path"] = o.path();
    j["tag"] = o.tag;
    j["active"] = o.activeSelf();
    j["position"] = vecJson(o.transform().position());
    j["euler"] = vecJson(o.transform().eulerAngles());
    Json comps = Json::object();
    for (auto& c : o.components()) comps[c->typeName()] = snapshotComponent(*c);
    j["components"] = comps;
    return j;
}

Json snapshotWorld(World& w) {
    Json list = Json::array();
    for (SceneObject* r : w.roots()) walk(*r, list);
    return list;
}

}  // namespace eng
