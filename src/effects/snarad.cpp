// The battery shell's flight, burst and second report.
#include "effects/snarad.h"

#include "effects/bs.h"
#include "engine/scene/World.h"

namespace {
// A clip drawn from the list, or none from an empty one.
eng::ClipPtr drawClip(const std::vector<eng::ClipPtr>& clips) {
    if (clips.empty()) return nullptr;
    return clips[size_t(eng::world().random().range(0, int(clips.size())))];
}

// Clones an effect at a world point with zero rotation under `parent`, and plays it.
eng::SceneObject* leaveEffect(const eng::ParticleSystem& tmpl, const eng::Vec3& at, eng::Transform* parent) {
    eng::SceneObject* o = eng::world().instantiate(tmpl.object(), at, eng::Quat::identity());
    if (!o) return nullptr;
    if (parent) o->transform().setParent(parent, true);
    if (auto* ps = o->getComponent<eng::ParticleSystem>()) ps->play();
    return o;
}
}  // namespace

bs* snarad::battery() const {
    eng::Transform* p = transform().parent();
    return p ? p->object().getComponent<bs>() : nullptr;
}

void snarad::start() {
    eng::World& w = eng::world();
    if (bs* b = battery()) zaradcount = b->snaradcount;
    eng::Random& r = w.random();
    Speed = r.range(SpeedMin, SpeedMax);
    LifeTime = r.range(LifeTimeMin, LifeTimeMax);
    audio = getComponent<eng::AudioSource>();
    float a = r.range(AngleMin, AngleMax);
    float b = r.range(AngleMin, AngleMax);
    transform().rotate({a, 0, b});
    w.destroy(&object(), waitDestr);
}

void snarad::update() {
    if (boom && LifeTime <= 0) return setSleeping(true);  // burst; its routine may still run
    float dt = eng::world().clock().deltaTime;
    if (LifeTime > 0) {
        LifeTime -= dt;
        Speed += -10 * dt;
        transform().translate({0, Speed * dt, 0});
    }
    if (LifeTime <= 0 && !boom) burst();
}

void snarad::burst() {
    bs* b = battery();
    eng::Vec3 at = transform().position();
    eng::Transform* parent = transform().parent();
    eng::SceneObject* shellBurst = nullptr;
    // An index outside the list (a list shorter than two entries lets the cycle run
    // past its end) bursts without a burst effect rather than reading past the list.
    if (b && zaradcount >= 0 && size_t(zaradcount) < b->Zaradi.size())
        if (eng::ParticleSystem* t = b->Zaradi[size_t(zaradcount)].get()) shellBurst = leaveEffect(*t, at, parent);
    if (eng::ParticleSystem* s = smoke.get()) leaveEffect(*s, at, parent);
    if (auto* trail = getComponent<eng::ParticleSystem>()) trail->stop();

    std::string tag = shellBurst ? shellBurst->tag : std::string();
    eng::ClipPtr clip;
    if (b) clip = drawClip(tag == "Tresk" ? b->TreskSound : b->ZaradSound);
    eng::AudioSource* a = audio.get();
    if (a && clip) a->clip = clip;
    if (tag == "Shell") eng::world().startRoutine(this, Shell());
    if (a && clip) a->play();
    boom = true;
}

eng::Routine snarad::Shell() {
    co_await eng::WaitSeconds{waitShell};
    bs* b = battery();
    eng::AudioSource* a = audio.get();
    if (!b || !a) co_return;
    if (eng::ClipPtr clip = drawClip(b->ShellkSound)) {
        a->clip = clip;
        a->play();
    }
}
