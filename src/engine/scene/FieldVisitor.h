// One field list per component serves loading, cloning and snapshots. A component
// writes `template <class V> void fields(V& v) { v("speed", speed); v.state("stop", stop); }`;
// `v(...)` marks a setting (scene files may set it), `v.state(...)` a value only code
// writes (snapshots show it, the loader refuses it).
#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"
#include "engine/scene/Ref.h"

namespace eng {

struct Material;
struct ParticleBurst;
using MaterialPtr = std::shared_ptr<Material>;

/// Names of an enum's members, for loading and snapshots.
struct EnumInfo {
    std::vector<std::pair<int, const char*>> members;
    const char* nameOf(int v) const {
        for (auto& m : members)
            if (m.first == v) return m.second;
        return nullptr;
    }
};

/// What a string field names, for the loader to check that it exists (Resources.h).
enum class ResourceKind { Sprite, Font, Template };

/// What a reference field points at: a scene object, or a component of a type.
struct RefKind {
    const char* componentType = nullptr;  // nullptr: a scene object
};

template <class T>
RefKind refKindOf() {
    if constexpr (std::is_same_v<T, SceneObject>)
        return {};
    else
        return {T::kTypeName};
}

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    template <class T>
    void operator()(const char* name, T& value) {
        dispatch(name, value, false);
    }
    template <class T>
    void state(const char* name, T& value) {
        dispatch(name, value, true);
    }
    /// A setting that names a resource: loading fails on a name that does not exist.
    void resource(const char* name, std::string& value, ResourceKind kind) { visitResource(name, value, kind, false); }
    /// Visitors that do not check names see a plain string.
    virtual void visitResource(const char* name, std::string& v, ResourceKind, bool state) { visit(name, v, state); }

    virtual void visit(const char* name, bool& v, bool state) = 0;
    virtual void visit(const char* name, int& v, bool state) = 0;
    virtual void visit(const char* name, float& v, bool state) = 0;
    virtual void visit(const char* name, std::string& v, bool state) = 0;
    virtual void visit(const char* name, std::vector<int>& v, bool state) = 0;
    virtual void visit(const char* name, std::vector<std::string>& v, bool state) = 0;
    virtual void visit(const char* name, Vec2& v, bool state) = 0;
    virtual void visit(const char* name, Vec3& v, bool state) = 0;
    virtual void visit(const char* name, Color& v, bool state) = 0;
    virtual void visit(const char* name, Gradient& v, bool state) = 0;
    virtual void visit(const char* name, ClipPtr& v, bool state) = 0;
    virtual void visit(const char* name, std::vector<ClipPtr>& v, bool state) = 0;
    virtual void visit(const char* name, MaterialPtr& v, bool state) = 0;
    virtual void visit(const char* name, std::vector<ParticleBurst>& v, bool state) = 0;
    virtual void visitEnum(const char* name, int& v, const EnumInfo& info, bool state) = 0;
    virtual void visitRef(const char* name, RefBase& r, RefKind kind, bool state) = 0;
    virtual void visitRefList(const char* name, std::vector<RefBase>& refs, RefKind kind, bool state) = 0;

private:
    template <class T>
    void dispatch(const char* name, T& value, bool state) {
        if constexpr (std::is_enum_v<T>) {
            int i = static_cast<int>(value);
            visitEnum(name, i, enumInfo(value), state);
            value = static_cast<T>(i);
        } else {
            visit(name, value, state);
        }
    }
    template <class T>
    void dispatch(const char* name, Ref<T>& r, bool state) {
        visitRef(name, r.base(), refKindOf<T>(), state);
    }
    template <class T>
    void dispatch(const char* name, std::vector<Ref<T>>& list, bool state) {
        std::vector<RefBase> bases;
        for (auto& r : list) bases.push_back(r.base());
        visitRefList(name, bases, refKindOf<T>(), state);
        list.resize(bases.size());
        for (size_t i = 0; i < bases.size(); ++i) list[i].base() = bases[i];
    }
};

/// A visitor that ignores everything; derive and override what you need.
class NullFieldVisitor : public FieldVisitor {
public:
    void visit(const char*, bool&, bool) override {}
    void visit(const char*, int&, bool) override {}
    void visit(const char*, float&, bool) override {}
    void visit(const char*, std::string&, bool) override {}
    void visit(const char*, std::vector<int>&, bool) override {}
    void visit(const char*, std::vector<std::string>&, bool) override {}
    void visit(const char*, Vec2&, bool) override {}
    void visit(const char*, Vec3&, bool) override {}
    void visit(const char*, Color&, bool) override {}
    void visit(const char*, Gradient&, bool) override {}
    void visit(const char*, ClipPtr&, bool) override {}
    void visit(const char*, std::vector<ClipPtr>&, bool) override {}
    void visit(const char*, MaterialPtr&, bool) override {}
    void visit(const char*, std::vector<ParticleBurst>&, bool) override {}
    void visitEnum(const char*, int&, const EnumInfo&, bool) override {}
    void visitRef(const char*, RefBase&, RefKind, bool) override {}
    void visitRefList(const char* name, std::vector<RefBase>& refs, RefKind kind, bool state) override {
        for (auto& r : refs) visitRef(name, r, kind, state);
    }
};

}  // namespace eng
