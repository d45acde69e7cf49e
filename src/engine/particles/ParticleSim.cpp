// Particle simulation: the emission clock (delay, cycles, rate, distance, bursts), shape
// sampling and semi-implicit Euler integration over a structure of arrays.
// Depends on engine/math only. Single-threaded; allocation happens only when the
// arrays grow past their reserve (maxParticles, capped at kMaxReserve).
#include "engine/particles/ParticleSim.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#include <immintrin.h>
#define FW_HAVE_AVX2 1
#else
#define FW_HAVE_AVX2 0
#endif

// The particle loops also come in an AVX2 build, picked at load time where the CPU has it.
#if FW_HAVE_AVX2
#define FW_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FW_VECTOR_CLONES
#endif

namespace eng {

namespace {

constexpr double kMaxStep = 0.1;        // seconds; longer frames are split into steps
constexpr int kMaxSteps = 100;          // so at most 10 s of a frame are stepped and emit
constexpr double kCountEpsilon = 1e-5;  // frame times like 0.02f sum a hair short of whole counts
constexpr double kMinDuration = 1e-3;   // a zero duration must not spin the cycle loop
constexpr size_t kMaxReserve = size_t(1) << 16;
constexpr float kGravity = 9.81f;

/// Unit vector uniform on the sphere; y is the uniformly drawn coordinate.
Vec3 randomUnit(Random& rng) {
    float y = rng.range(-1.0f, 1.0f);
    float phi = rng.range(0.0f, 2.0f * kPi);
    float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    return {r * std::cos(phi), y, r * std::sin(phi)};
}

/// Distance from the centre for a point uniform in a shell of the given thickness
/// (fraction of the radius, from the rim inward); `dims` is 2 for a disc, 3 for a ball.
float shellRadius(Random& rng, float radius, float thickness, int dims) {
    float inner = 1.0f - clamp01(thickness);
    float lo = dims == 3 ? inner * inner * inner : inner * inner;
    float u = rng.range(lo, 1.0f);
    return radius * (dims == 3 ? std::cbrt(u) : std::sqrt(u));
}

struct ShapeSample {
    Vec3 position;
    Vec3 direction;
};

ShapeSample sampleShape(Random& rng, const ParticleParams& p) {
    switch (p.shape) {
        case EmitShape::Point:
            return {{}, Vec3::up()};
        case EmitShape::Sphere:
        case EmitShape::Hemisphere: {
            Vec3 d = randomUnit(rng);
            if (p.shape == EmitShape::Hemisphere) d.y = std::fabs(d.y);
            return {d * shellRadius(rng, p.shapeRadius, p.radiusThickness, 3), d};
        }
        case EmitShape::Cone: {
            float maxAngle = clamp(p.shapeAngle, 0.0f, 90.0f) * kDeg2Rad;
            float phi = rng.range(0.0f, 2.0f * kPi);
            Vec3 radial{std::cos(phi), 0, std::sin(phi)};
            float theta;
            Vec3 pos;
            if (p.shapeRadius > 1e-6f) {
                // The tilt grows with the distance from the axis: the rim flies at the full angle.
                float r = shellRadius(rng, p.shapeRadius, p.radiusThickness, 2);
                pos = radial * r;
                theta = maxAngle * (r / p.shapeRadius);
            } else {
                // A point cone: uniform over the spherical cap of the half-angle.
                theta = std::acos(rng.range(std::cos(maxAngle), 1.0f));
            }
            return {pos, radial * std::sin(theta) + Vec3::up() * std::cos(theta)};
        }
        case EmitShape::Box: {
            Vec3 pos{rng.range(-0.5f, 0.5f) * p.shapeBox.x, rng.range(-0.5f, 0.5f) * p.shapeBox.y,
                     rng.range(-0.5f, 0.5f) * p.shapeBox.z};
            return {pos, Vec3::up()};
        }
    }
    return {{}, Vec3::up()};
}

/// The one integration rule, used for every step and for the part-step of a newborn.
inline void integrate(Particle& q, float h, const Vec3& accel, float damp) {
    q.velocity += accel * h;
    q.velocity *= damp;
    q.position += q.velocity * h;
    q.rotation += q.spin * h;
    q.age += h;
}

inline Vec3 acceleration(const ParticleParams& p) {
    return Vec3{0, -p.gravity * kGravity, 0} + p.constantForce;
}

inline float dampFactor(const ParticleParams& p, float h) { return std::max(0.0f, 1.0f - p.drag * h); }

inline int burstCycles(const ParticleBurst& b) { return std::max(1, b.cycles); }
inline double burstTime(const ParticleBurst& b, int cycle) {
    return double(b.time) + double(cycle) * std::max(0.0, double(b.interval));
}

}  // namespace

ParticleSim::Pose ParticleSim::poseOf(const Mat4& m) {
    auto axis = [](Vec3 c, Vec3 fallback) {
        float l = c.length();
        return l > 1e-8f ? c / l : fallback;
    };
    Pose o;
    o.origin = {m.m[12], m.m[13], m.m[14]};
    o.x = axis({m.m[0], m.m[1], m.m[2]}, Vec3::right());
    o.y = axis({m.m[4], m.m[5], m.m[6]}, Vec3::up());
    o.z = axis({m.m[8], m.m[9], m.m[10]}, Vec3::forward());
    return o;
}

void ParticleSim::play() {
    emitting_ = true;
    time_ = 0;
    cycleTime_ = 0;
    emitAccum_ = 0;
    distAccum_ = 0;
    hasLastPos_ = false;  // a replayed trail must not streak from where it last stood
    std::fill(burstDone_.begin(), burstDone_.end(), 0);
}

void ParticleSim::stop(bool clear) {
    emitting_ = false;
    emitAccum_ = 0;
    distAccum_ = 0;
    if (!clear) return;
    for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_, &cr_, &cg_, &cb_, &ca_}) v->clear();
    draw_.clear();
    anySpin_ = false;
}

void ParticleSim::reserveFor(const ParticleParams& p) {
    size_t want = std::min(size_t(std::max(0, p.maxParticles)), kMaxReserve);
    if (age_.capacity() >= want) return;
    for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_, &cr_, &cg_, &cb_, &ca_}) v->reserve(want);
    draw_.reserve(want);
}

void ParticleSim::push(const Particle& q) {
    px_.push_back(q.position.x), py_.push_back(q.position.y), pz_.push_back(q.position.z);
    vx_.push_back(q.velocity.x), vy_.push_back(q.velocity.y), vz_.push_back(q.velocity.z);
    rot_.push_back(q.rotation), spin_.push_back(q.spin);
    age_.push_back(q.age), life_.push_back(q.lifetime);
    size_.push_back(q.startSize);
    cr_.push_back(q.startColor.r), cg_.push_back(q.startColor.g), cb_.push_back(q.startColor.b);
    ca_.push_back(q.startColor.a);
    draw_.emplace_back();
    anySpin_ |= q.spin != 0;
}

Particle ParticleSim::particle(size_t i) const {
    Particle q;
    q.position = position(i);
    q.velocity = {vx_[i], vy_[i], vz_[i]};
    q.startColor = {cr_[i], cg_[i], cb_[i], ca_[i]};
    q.startSize = size_[i];
    q.rotation = rot_[i];
    q.spin = spin_[i];
    q.lifetime = life_[i];
    q.age = age_[i];
    return q;
}

std::vector<Particle> ParticleSim::particles() const {
    std::vector<Particle> out;
    out.reserve(count());
    for (size_t i = 0; i < count(); ++i) out.push_back(particle(i));
    return out;
}

void ParticleSim::spawn(const ParticleParams& p, const Pose& pose, const Vec3& origin, float preAge) {
    // The draws happen in one fixed order: this order is part of the determinism contract.
    ShapeSample s = sampleShape(rng_, p);
    Vec3 dir = s.direction;
    if (p.randomizeDirection > 0) {
        Vec3 r = randomUnit(rng_);
        dir = lerp(dir, r, clamp01(p.randomizeDirection)).normalized();
        if (dir.sqrLength() == 0) dir = r;
    }
    Particle q;
    float speed = rng_.range(p.speedMin, p.speedMax);
    q.startSize = rng_.range(p.sizeMin, p.sizeMax);
    q.lifetime = rng_.range(p.lifetimeMin, p.lifetimeMax);
    q.startColor = p.startColor.evaluate(rng_.value());
    q.rotation = p.startRotation + rng_.range(0.0f, p.startRotationRandom);
    q.spin = rng_.range(p.spinMin, p.spinMax);
    if (p.worldSpace) {
        q.position = origin + pose.vector(s.position);
        q.velocity = pose.vector(dir) * speed;
    } else {
        q.position = s.position;
        q.velocity = dir * speed;
    }
    if (preAge > 0) integrate(q, preAge, acceleration(p), dampFactor(p, preAge));
    if (q.age >= q.lifetime) return;  // born and gone within the same step
    push(q);
}

void ParticleSim::drawNewborns(const ParticleParams& p, size_t first) {
    // Outside simulate(): records are kept up to date only while they all are.
    if (!drawValid_) return;
    if (prepareLook(p)) drawValid_ = false;
    if (drawValid_ && count() > first) drawRange(first, count(), true);
}

void ParticleSim::emitAt(int n, const ParticleParams& p, const Vec3& position) {
    reserveFor(p);
    Pose pose;
    pose.origin = position;
    const size_t first = count();
    for (int i = 0; i < n && int(count()) < p.maxParticles; ++i) spawn(p, pose, pose.origin, 0);
    drawNewborns(p, first);
}

void ParticleSim::emit(int n, const ParticleParams& p, const Mat4& emitter) {
    reserveFor(p);
    Pose pose = poseOf(emitter);
    const size_t first = count();
    for (int i = 0; i < n && int(count()) < p.maxParticles; ++i) spawn(p, pose, pose.origin, 0);
    drawNewborns(p, first);
}

namespace {

struct MoveArgs {
    float *px, *py, *pz, *vx, *vy, *vz, *rot, *age;
    const float *spin, *life;
    bool spinning;
};

// The same rule as integrate(), one quantity at a time: straight loops over unaliased
// arrays, which the compiler turns into vector code. Ageing and the test for deaths go
// by groups, so the compaction looks only where one died.
constexpr size_t kGroup = 16;  // deaths are looked for by groups of this many

FW_VECTOR_CLONES void moveKernel(const MoveArgs& A, size_t b, size_t e, float h, Vec3 accel, float damp,
                                 std::vector<uint32_t>& deadGroups) {
    const MoveArgs a = A;
    const size_t m = e - b;
    auto axis = [&](float* __restrict pos, float* __restrict vel, float acc) {
        const float dv = acc * h;
        for (size_t i = 0; i < m; ++i) {
            const float v = (vel[i] + dv) * damp;
            vel[i] = v;
            pos[i] += v * h;
        }
    };
    axis(a.px + b, a.vx + b, accel.x);
    axis(a.py + b, a.vy + b, accel.y);
    axis(a.pz + b, a.vz + b, accel.z);
    if (a.spinning) {
        float* __restrict rot = a.rot + b;
        const float* __restrict spin = a.spin + b;
        for (size_t i = 0; i < m; ++i) rot[i] += spin[i] * h;
    }
    float* __restrict age = a.age;
    const float* __restrict life = a.life;
    auto ageGroup = [&](size_t g, size_t ge) {
        int died = 0;
        for (size_t i = g; i < ge; ++i) {
            const float x = age[i] + h;
            age[i] = x;
            died |= int(x >= life[i]);
        }
        if (died) deadGroups.push_back(uint32_t(g));
    };
    size_t g = b;
    for (; g + kGroup <= e; g += kGroup) ageGroup(g, g + kGroup);  // a fixed count: straight vector code
    if (g < e) ageGroup(g, e);
}

}  // namespace

void ParticleSim::integrateRange(size_t b, size_t e, float h, const Vec3& accel, float damp) {
    const MoveArgs a{px_.data(), py_.data(), pz_.data(), vx_.data(), vy_.data(), vz_.data(), rot_.data(),
                     age_.data(), spin_.data(), life_.data(), anySpin_};
    moveKernel(a, b, e, h, accel, damp, deadGroups_);
}

void ParticleSim::integrateAll(float h, const ParticleParams& p, bool draw) {
    const Vec3 accel = acceleration(p);
    const float damp = dampFactor(p, h);
    const size_t n = count();
    deadGroups_.clear();
    // Only the fields that change are written, unless the records are stale or their look changed.
    const bool full = draw && (prepareLook(p) || !drawValid_);
    // A chunk at a time, so the draw pass finds what the update wrote still in L1.
    const size_t span = draw ? kChunk : std::max<size_t>(n, 1);
    for (size_t b = 0; b < n; b += span) {
        const size_t e = std::min(n, b + span);
        integrateRange(b, e, h, accel, damp);
        if (draw) drawRange(b, e, full);
    }
    drawValid_ = draw;
    if (!deadGroups_.empty()) removeDead();
}

void ParticleSim::removeDead() {
    // Swap-remove: the last particle takes the place of each one that died, and is
    // looked at in turn. Deaths are recorded in index order, which depends only on the
    // simulation; a group without a death only receives particles from the tail.
    size_t n = count();
    for (const uint32_t g : deadGroups_) {
        for (size_t i = g; i < std::min(n, size_t(g) + kGroup);) {
            if (age_[i] < life_[i]) {
                ++i;
                continue;
            }
            deaths_.push_back(position(i));
            --n;
            px_[i] = px_[n], py_[i] = py_[n], pz_[i] = pz_[n];
            vx_[i] = vx_[n], vy_[i] = vy_[n], vz_[i] = vz_[n];
            rot_[i] = rot_[n], spin_[i] = spin_[n], age_[i] = age_[n], life_[i] = life_[n], size_[i] = size_[n];
            cr_[i] = cr_[n], cg_[i] = cg_[n], cb_[i] = cb_[n], ca_[i] = ca_[n];
            draw_[i] = draw_[n];
        }
    }
    if (n == count()) return;
    for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_, &cr_, &cg_, &cb_, &ca_}) v->resize(n);
    draw_.resize(n);
    if (n == 0) anySpin_ = false;
}

void ParticleSim::step(double h, const ParticleParams& p, const Pose& pose, const Vec3& from, const Vec3& to, bool last) {
    integrateAll(float(h), p, fusing_ && last);
    if (!emitting_ || h <= 0) return;
    const size_t first = count();
    emitStep(h, p, pose, from, to);
    // Newborns of a drawn emitter get whole records; the next pass writes what changes.
    if (fusing_ && count() > first) drawRange(first, count(), true);
}

void ParticleSim::emitStep(double h, const ParticleParams& p, const Pose& pose, const Vec3& from, const Vec3& to) {

    const double t0 = time_;
    time_ += h;
    const double delay = std::max(0.0, double(p.startDelay));
    if (time_ <= delay) return;

    const int room = p.maxParticles;
    const double density = std::clamp(double(p.density), 0.0, 1.0);
    // Birth at offset `o` seconds into this step: where the emitter was then, aged by the rest.
    auto birth = [&](double o) {
        if (int(count()) >= room) return;
        Vec3 origin = lerp(from, to, float(o / h));
        spawn(p, pose, origin, float(h - o));
    };

    const double dur = std::max(double(p.duration), kMinDuration);
    const double start = std::max(0.0, delay - t0);  // offset where emitting begins in this step
    double off = start;
    double remaining = h - start;
    while (remaining > 0) {
        const double c0 = cycleTime_;
        const double left = std::max(0.0, dur - c0);
        const double seg = std::min(remaining, left);
        const double c1 = c0 + seg;

        if (p.emissionRate > 0 && density > 0) {
            const double rate = double(p.emissionRate) * density;
            const double before = emitAccum_;
            emitAccum_ += rate * seg;
            // Clamp before the cast: an absurd rate must not overflow; the cap drops the rest.
            const double owed = std::min(std::floor(emitAccum_ + kCountEpsilon), double(room) + 1.0);
            const int n = int(owed);
            for (int j = 1; j <= n; ++j) birth(off + std::clamp((j - before) / rate, 0.0, seg));
            emitAccum_ -= owed;  // may dip a hair below 0 (the epsilon): carried, not lost
            if (emitAccum_ >= 1.0) emitAccum_ = std::fmod(emitAccum_, 1.0);
        }

        for (size_t i = 0; i < p.bursts.size(); ++i) {
            const ParticleBurst& b = p.bursts[i];
            while (burstDone_[i] < burstCycles(b)) {
                const double bt = burstTime(b, burstDone_[i]);
                if (bt > c1) break;
                const double o = off + std::clamp(bt - c0, 0.0, seg);
                const int count = density >= 1 ? b.count : int(std::lround(double(b.count) * density));
                for (int k = 0; k < count; ++k) birth(o);
                ++burstDone_[i];
                ++burstsFired_;
            }
        }

        cycleTime_ = c1;
        off += seg;
        remaining -= seg;
        if (seg < left) break;  // the cycle goes on into the next step
        if (p.looping) {
            cycleTime_ = 0;
            std::fill(burstDone_.begin(), burstDone_.end(), 0);
        } else {
            emitting_ = false;
            break;
        }
    }

    // Emission per metre over the part of the step that emitted, assuming even motion.
    if (p.emissionPerMeter > 0 && off > start) {
        const Vec3 a = lerp(from, to, float(start / h));
        const Vec3 b = lerp(from, to, float(off / h));
        const double owedTotal = double(distance(a, b)) * p.emissionPerMeter * density;
        if (owedTotal > 0) {
            const double before = distAccum_;
            distAccum_ += owedTotal;
            const double owed = std::min(std::floor(distAccum_ + kCountEpsilon), double(room) + 1.0);
            const int n = int(owed);
            for (int j = 1; j <= n; ++j) {
                const double frac = std::clamp((j - before) / owedTotal, 0.0, 1.0);
                birth(start + frac * (off - start));
            }
            distAccum_ -= owed;
            if (distAccum_ >= 1.0) distAccum_ = std::fmod(distAccum_, 1.0);
        }
    }
}

void ParticleSim::skip(double h, const ParticleParams& p) {
    // Beyond the stepped budget: age the live particles in one step and move the clock on
    // without emitting; only particles born here that outlive the last 10 s go missing.
    integrateAll(float(h), p, false);
    if (!emitting_) return;
    const double t0 = time_;
    time_ += h;
    const double delay = std::max(0.0, double(p.startDelay));
    if (time_ <= delay) return;
    const double dur = std::max(double(p.duration), kMinDuration);
    const double ct = cycleTime_ + (time_ - std::max(t0, delay));
    if (ct >= dur) {
        if (!p.looping) {
            emitting_ = false;
            return;
        }
        cycleTime_ = std::fmod(ct, dur);
        std::fill(burstDone_.begin(), burstDone_.end(), 0);
    } else {
        cycleTime_ = ct;
    }
    // Bursts whose time went by in the skipped span count as fired.
    for (size_t i = 0; i < p.bursts.size(); ++i)
        while (burstDone_[i] < burstCycles(p.bursts[i]) && burstTime(p.bursts[i], burstDone_[i]) <= cycleTime_)
            ++burstDone_[i];
    emitAccum_ = 0;
    distAccum_ = 0;
}

void ParticleSim::simulate(float dtIn, const ParticleParams& p, const Mat4& emitter) {
    double dt = std::isfinite(dtIn) && dtIn > 0 ? double(dtIn) : 0.0;
    deaths_.clear();
    burstsFired_ = 0;
    const Pose pose = poseOf(emitter);
    if (burstDone_.size() != p.bursts.size()) burstDone_.resize(p.bursts.size(), 0);
    reserveFor(p);

    Vec3 from = hasLastPos_ ? lastPos_ : pose.origin;
    const Vec3 to = pose.origin;
    const double budget = kMaxStep * kMaxSteps;
    if (dt > budget) {
        const double excess = dt - budget;
        skip(excess, p);
        from = lerp(from, to, float(excess / dt));
        dt = budget;
    }
    // The small slack keeps a frame of 0.1f (a hair over 0.1) in one step.
    const int steps = dt > kMaxStep ? std::min(kMaxSteps, int(std::ceil(dt / kMaxStep - 1e-4))) : 1;
    const double h = dt / steps;
    // An emitter drawn after its last step is likely drawn after this one too.
    fusing_ = drawn_;
    drawn_ = false;
    for (int i = 0; i < steps; ++i) {
        const Vec3 a = lerp(from, to, float(i) / float(steps));
        const Vec3 b = lerp(from, to, float(i + 1) / float(steps));
        step(h, p, pose, a, b, i + 1 == steps);
    }
    fusing_ = false;
    lastPos_ = to;
    hasLastPos_ = true;
}

void ParticleSim::collect(const ParticleParams& p, const Mat4& emitter, std::vector<PackedParticle>& out) const {
    const size_t n = count();
    drawn_ = true;
    if (prepareLook(p) || !drawValid_) {
        drawRange(0, n, true);
        drawValid_ = true;
    }
    const size_t first = out.size();
    if (out.capacity() < first + n) out.reserve(std::max(first + n, out.capacity() * 2));
    if (p.worldSpace) {
        out.insert(out.end(), draw_.begin(), draw_.end());
        return;
    }
    const Pose pose = poseOf(emitter);
    for (size_t i = 0; i < n; ++i) {
        PackedParticle q = draw_[i];
        const Vec3 w = pose.origin + pose.vector(q.position());
        q.x = w.x, q.y = w.y, q.z = w.z;
        out.push_back(q);
    }
}

bool ParticleSim::prepareLook(const ParticleParams& p) const {
    // Fewer puffs of a thinned cloud: each covers what 1 / density of them did.
    const float thin = p.blend != BlendMode::Additive && p.density > 0 && p.density < 1 ? 1.0f / p.density : 1.0f;
    Look& L = look_;
    const float rgbScale = 1.0f / colorScale(p);
    if (L.ready && L.thin == thin && L.rgbScale == rgbScale && L.s0 == p.sizeOverLifetimeStart &&
        L.s1 == p.sizeOverLifetimeEnd && L.fade == p.colorOverLifetime)
        return false;
    L.ready = true;
    L.thin = thin;
    L.rgbScale = rgbScale;
    L.s0 = p.sizeOverLifetimeStart, L.s1 = p.sizeOverLifetimeEnd;
    L.fade = p.colorOverLifetime;
    L.sizeVaries = L.s0 != L.s1;
    // A piecewise linear gradient as its value at the first key plus one clamped ramp per
    // segment: the same value at every t, with no search for the segment.
    const auto& ck = L.fade.colorKeys;
    const auto& ak = L.fade.alphaKeys;
    L.rgbVaries = ck.size() > 1;
    L.alphaVaries = ak.size() > 1;
    L.base[0] = L.base[1] = L.base[2] = L.base[3] = 1;
    if (!ck.empty()) L.base[0] = ck[0].color.r, L.base[1] = ck[0].color.g, L.base[2] = ck[0].color.b;
    // A power of two: scaling the gradient scales every product exactly.
    for (int k = 0; k < 3; ++k) L.base[k] *= rgbScale;
    if (!ak.empty()) L.base[3] = ak[0].alpha;
    auto inv = [](float span) { return span > 0 ? 1.0f / span : 1e30f; };
    L.rgb.clear();
    for (size_t k = 1; k < ck.size(); ++k) {
        const Color &a = ck[k - 1].color, &b = ck[k].color;
        L.rgb.push_back({ck[k - 1].time, inv(ck[k].time - ck[k - 1].time),
                         {(b.r - a.r) * rgbScale, (b.g - a.g) * rgbScale, (b.b - a.b) * rgbScale, 0}});
    }
    L.alpha.clear();
    for (size_t k = 1; k < ak.size(); ++k)
        L.alpha.push_back({ak[k - 1].time, inv(ak[k].time - ak[k - 1].time), {0, 0, 0, ak[k].alpha - ak[k - 1].alpha}});
    return true;
}

void ParticleSim::drawRange(size_t b, size_t e, bool full) const {
    const Look& L = look_;
#if defined(__SSE2__)
    // Whole records cost no more to store than the changing fields alone.
    if (L.thin == 1.0f && L.rgb.size() <= 8 && L.alpha.size() <= 8) {
        const size_t e4 = b + (e - b) / 4 * 4;
        drawWhole(b, e4);
        b = e4, full = true;
        if (b == e) return;
    }
#endif
    PackedParticle* __restrict out = draw_.data();
    const float* __restrict px = px_.data();
    const float* __restrict py = py_.data();
    const float* __restrict pz = pz_.data();
    for (size_t i = b; i < e; ++i) out[i].x = px[i], out[i].y = py[i], out[i].z = pz[i];
    const bool doSize = full || L.sizeVaries, doRgb = full || L.rgbVaries, doAlpha = full || L.alphaVaries;
    const bool doRot = full || anySpin_;
    if (doRot) {
        const float* __restrict rot = rot_.data();
        for (size_t i = b; i < e; ++i) out[i].rotLayer = pack::turn(rot[i]);
    }
    if (!doSize && !doRgb && !doAlpha) return;
    for (size_t c = b; c < e; c += kChunk) {
        const size_t m = std::min(e - c, kChunk);
        // Share of the life gone by; nothing reads it when nothing changes over the life.
        float t[kChunk];
        if (L.sizeVaries || L.rgbVaries || L.alphaVaries) {
            const float* __restrict age = age_.data() + c;
            const float* __restrict life = life_.data() + c;
            for (size_t j = 0; j < m; ++j) {
                const float l = life[j];
                const float q = clamp01(age[j] / (l > 0 ? l : 1.0f));
                t[j] = l > 0 ? q : 1.0f;
            }
        } else {
            std::fill_n(t, m, 0.0f);
        }
        if (doSize) {
            const float s0 = L.s0, ds = L.s1 - L.s0;
            const float* __restrict size = size_.data() + c;
            uint16_t hs[kChunk];
            for (size_t j = 0; j < m; ++j) hs[j] = pack::half(size[j] * (s0 + ds * t[j]));
            for (size_t j = 0; j < m; ++j) out[c + j].size = hs[j];
        }
        const float* start[4] = {cr_.data() + c, cg_.data() + c, cb_.data() + c, ca_.data() + c};
        auto ramp = [&](float* __restrict g, float v0, const std::vector<Look::Ramp>& ramps, int k) {
            for (size_t j = 0; j < m; ++j) g[j] = v0;
            for (const Look::Ramp& r : ramps) {
                const float t0 = r.t0, iv = r.inv, d = r.d[k];
                for (size_t j = 0; j < m; ++j) g[j] += d * clamp01((t[j] - t0) * iv);
            }
        };
        if (doRgb) {
            float g[kChunk];
            uint8_t v[kChunk];
            for (int k = 0; k < 3; ++k) {
                ramp(g, L.base[k], L.rgb, k);
                const float* __restrict sc = start[k];
                for (size_t j = 0; j < m; ++j) v[j] = pack::byte(sc[j] * g[j]);
                for (size_t j = 0; j < m; ++j) out[c + j].rgba[k] = v[j];
            }
        }
        if (doAlpha) {
            float g[kChunk];
            ramp(g, L.base[3], L.alpha, 3);
            const float* __restrict sa = start[3];
            for (size_t j = 0; j < m; ++j) g[j] = sa[j] * g[j];
            if (L.thin != 1.0f)
                for (size_t j = 0; j < m; ++j) g[j] = 1.0f - std::pow(1.0f - clamp01(g[j]), L.thin);
            uint8_t v[kChunk];
            for (size_t j = 0; j < m; ++j) v[j] = pack::byte(g[j]);
            for (size_t j = 0; j < m; ++j) out[c + j].rgba[3] = v[j];
        }
    }
}

#if defined(__SSE2__)
namespace {

struct WholeArgs {
    const float *px, *py, *pz, *age, *life, *size, *rot, *cr, *cg, *cb, *ca;
    float* out;
    float s0, ds;
    bool needT;
    const float* base;
    int nr, na;
    const float *rt0, *rinv, *rd;  // rgb ramps: d as r, g, b per ramp
    const float *at0, *ainv, *ad;
};

// Four records from their words as rows (x, y, z, size | turn << 16, rgba of four
// particles): a transpose of the first four, each record's colour after its w.
inline void storeRecords(float* o, __m128 r0, __m128 r1, __m128 r2, __m128 r3, __m128 c) {
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(o, r0);
    _mm_storeu_ps(o + 4, _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(r1), 4)), c));
    const __m128 wc1 = _mm_shuffle_ps(r1, c, _MM_SHUFFLE(1, 1, 3, 3));
    _mm_storeu_ps(o + 8, _mm_shuffle_ps(wc1, r2, _MM_SHUFFLE(1, 0, 2, 0)));
    const __m128 cx3 = _mm_shuffle_ps(c, r3, _MM_SHUFFLE(0, 0, 2, 2));
    _mm_storeu_ps(o + 12, _mm_shuffle_ps(r2, cx3, _MM_SHUFFLE(2, 0, 3, 2)));
    const __m128 wc3 = _mm_shuffle_ps(r3, c, _MM_SHUFFLE(3, 3, 3, 3));
    _mm_storeu_ps(o + 16, _mm_shuffle_ps(r3, wc3, _MM_SHUFFLE(2, 0, 2, 1)));
}

// The same arithmetic as drawRange(), on four particles at once, and the five words of
// each record (x, y, z, size | turn << 16, rgba) stored as five vectors. Everything it
// reads is in locals: the stores may alias anything.
void drawWholeKernel(const WholeArgs& A, size_t b, size_t e) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128i izero = _mm_setzero_si128();
    auto clamp01v = [&](__m128 v) { return _mm_min_ps(_mm_max_ps(v, zero), one); };
    auto select = [](__m128 m, __m128 x, __m128 y) { return _mm_or_ps(_mm_and_ps(m, x), _mm_andnot_ps(m, y)); };
    auto half = [&](__m128 f) {
        const __m128i x = _mm_castps_si128(f);
        const __m128i ex = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(x, 23), _mm_set1_epi32(0xff)), _mm_set1_epi32(112));
        const __m128i pos = _mm_cmpgt_epi32(ex, izero);
        __m128i h = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(ex, pos), 10),
                                 _mm_srli_epi32(_mm_and_si128(x, _mm_set1_epi32(0x7fffff)), 13));
        h = _mm_add_epi32(h, _mm_and_si128(_mm_srli_epi32(x, 12), _mm_set1_epi32(1)));
        const __m128i big = _mm_cmpgt_epi32(h, _mm_set1_epi32(0x7bff));
        h = _mm_or_si128(_mm_and_si128(big, _mm_set1_epi32(0x7bff)), _mm_andnot_si128(big, h));
        return _mm_and_si128(h, _mm_and_si128(pos, _mm_castps_si128(_mm_cmpgt_ps(f, zero))));
    };
    auto turn = [&](__m128 r) {
        __m128 t = _mm_mul_ps(r, _mm_set1_ps(1.0f / 6.28318530717958647692f));
        const __m128 lim = _mm_set1_ps(8388608.0f);
        t = _mm_and_ps(t, _mm_and_ps(_mm_cmpge_ps(t, _mm_sub_ps(zero, lim)), _mm_cmple_ps(t, lim)));
        __m128 fl = _mm_cvtepi32_ps(_mm_cvttps_epi32(t));
        fl = _mm_sub_ps(fl, _mm_and_ps(_mm_cmpgt_ps(fl, t), one));
        const __m128 w = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(t, fl), _mm_set1_ps(4096.0f)), _mm_set1_ps(0.5f));
        return _mm_and_si128(_mm_cvttps_epi32(w), _mm_set1_epi32(4095));
    };
    auto byte = [&](__m128 v) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamp01v(v), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    };
    const WholeArgs a = A;
    const __m128 s0 = _mm_set1_ps(a.s0), ds = _mm_set1_ps(a.ds);
    const __m128 base0 = _mm_set1_ps(a.base[0]), base1 = _mm_set1_ps(a.base[1]), base2 = _mm_set1_ps(a.base[2]),
                 base3 = _mm_set1_ps(a.base[3]);
    for (size_t i = b; i < e; i += 4) {
        __m128 t = zero;
        if (a.needT) {
            const __m128 l = _mm_loadu_ps(a.life + i);
            const __m128 lp = _mm_cmpgt_ps(l, zero);
            const __m128 q = clamp01v(_mm_div_ps(_mm_loadu_ps(a.age + i), select(lp, l, one)));
            t = select(lp, q, one);
        }
        const __m128i size = half(_mm_mul_ps(_mm_loadu_ps(a.size + i), _mm_add_ps(s0, _mm_mul_ps(ds, t))));
        const __m128i w = _mm_or_si128(size, _mm_slli_epi32(turn(_mm_loadu_ps(a.rot + i)), 16));
        __m128 g0 = base0, g1 = base1, g2 = base2, g3 = base3;
        for (int r = 0; r < a.nr; ++r) {
            const __m128 u = clamp01v(_mm_mul_ps(_mm_sub_ps(t, _mm_set1_ps(a.rt0[r])), _mm_set1_ps(a.rinv[r])));
            g0 = _mm_add_ps(g0, _mm_mul_ps(_mm_set1_ps(a.rd[3 * r]), u));
            g1 = _mm_add_ps(g1, _mm_mul_ps(_mm_set1_ps(a.rd[3 * r + 1]), u));
            g2 = _mm_add_ps(g2, _mm_mul_ps(_mm_set1_ps(a.rd[3 * r + 2]), u));
        }
        for (int r = 0; r < a.na; ++r) {
            const __m128 u = clamp01v(_mm_mul_ps(_mm_sub_ps(t, _mm_set1_ps(a.at0[r])), _mm_set1_ps(a.ainv[r])));
            g3 = _mm_add_ps(g3, _mm_mul_ps(_mm_set1_ps(a.ad[r]), u));
        }
        const __m128i cr = byte(_mm_mul_ps(_mm_loadu_ps(a.cr + i), g0));
        const __m128i cg = byte(_mm_mul_ps(_mm_loadu_ps(a.cg + i), g1));
        const __m128i cb = byte(_mm_mul_ps(_mm_loadu_ps(a.cb + i), g2));
        const __m128i ca = byte(_mm_mul_ps(_mm_loadu_ps(a.ca + i), g3));
        const __m128 c = _mm_castsi128_ps(_mm_or_si128(_mm_or_si128(cr, _mm_slli_epi32(cg, 8)),
                                                      _mm_or_si128(_mm_slli_epi32(cb, 16), _mm_slli_epi32(ca, 24))));
        storeRecords(a.out + i * 5, _mm_loadu_ps(a.px + i), _mm_loadu_ps(a.py + i), _mm_loadu_ps(a.pz + i),
                     _mm_castsi128_ps(w), c);
    }
}


#if FW_HAVE_AVX2
#define FW_AVX2 __attribute__((target("avx2"), always_inline)) inline
FW_AVX2 __m256 clamp01x8(__m256 v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(1.0f)); }
FW_AVX2 __m256 selectx8(__m256 m, __m256 x, __m256 y) { return _mm256_or_ps(_mm256_and_ps(m, x), _mm256_andnot_ps(m, y)); }
FW_AVX2 __m256i halfx8(__m256 f) {
    const __m256i x = _mm256_castps_si256(f);
    const __m256i ex =
        _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(x, 23), _mm256_set1_epi32(0xff)), _mm256_set1_epi32(112));
    const __m256i pos = _mm256_cmpgt_epi32(ex, _mm256_setzero_si256());
    __m256i h = _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(ex, pos), 10),
                                _mm256_srli_epi32(_mm256_and_si256(x, _mm256_set1_epi32(0x7fffff)), 13));
    h = _mm256_add_epi32(h, _mm256_and_si256(_mm256_srli_epi32(x, 12), _mm256_set1_epi32(1)));
    const __m256i big = _mm256_cmpgt_epi32(h, _mm256_set1_epi32(0x7bff));
    h = _mm256_or_si256(_mm256_and_si256(big, _mm256_set1_epi32(0x7bff)), _mm256_andnot_si256(big, h));
    return _mm256_and_si256(h, _mm256_and_si256(pos, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_setzero_ps(), _CMP_GT_OQ))));
}
FW_AVX2 __m256i turnx8(__m256 r) {
    __m256 t = _mm256_mul_ps(r, _mm256_set1_ps(1.0f / 6.28318530717958647692f));
    const __m256 lim = _mm256_set1_ps(8388608.0f);
    t = _mm256_and_ps(t, _mm256_and_ps(_mm256_cmp_ps(t, _mm256_sub_ps(_mm256_setzero_ps(), lim), _CMP_GE_OS),
                                       _mm256_cmp_ps(t, lim, _CMP_LE_OS)));
    __m256 fl = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(t));
    fl = _mm256_sub_ps(fl, _mm256_and_ps(_mm256_cmp_ps(fl, t, _CMP_GT_OS), _mm256_set1_ps(1.0f)));
    const __m256 w = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(t, fl), _mm256_set1_ps(4096.0f)), _mm256_set1_ps(0.5f));
    return _mm256_and_si256(_mm256_cvttps_epi32(w), _mm256_set1_epi32(4095));
}
FW_AVX2 __m256i bytex8(__m256 v) {
    return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamp01x8(v), _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f)));
}

// drawWholeKernel eight particles at a time: the same operations lane by lane.
__attribute__((target("avx2"))) void drawWholeKernel8(const WholeArgs& A, size_t b, size_t e) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const WholeArgs a = A;
    const __m256 s0 = _mm256_set1_ps(a.s0), ds = _mm256_set1_ps(a.ds);
    const __m256 base0 = _mm256_set1_ps(a.base[0]), base1 = _mm256_set1_ps(a.base[1]), base2 = _mm256_set1_ps(a.base[2]),
                 base3 = _mm256_set1_ps(a.base[3]);
    for (size_t i = b; i < e; i += 8) {
        __m256 t = zero;
        if (a.needT) {
            const __m256 l = _mm256_loadu_ps(a.life + i);
            const __m256 lp = _mm256_cmp_ps(l, zero, _CMP_GT_OQ);
            const __m256 q = clamp01x8(_mm256_div_ps(_mm256_loadu_ps(a.age + i), selectx8(lp, l, one)));
            t = selectx8(lp, q, one);
        }
        const __m256i size = halfx8(_mm256_mul_ps(_mm256_loadu_ps(a.size + i), _mm256_add_ps(s0, _mm256_mul_ps(ds, t))));
        const __m256i w = _mm256_or_si256(size, _mm256_slli_epi32(turnx8(_mm256_loadu_ps(a.rot + i)), 16));
        __m256 g0 = base0, g1 = base1, g2 = base2, g3 = base3;
        for (int r = 0; r < a.nr; ++r) {
            const __m256 u =
                clamp01x8(_mm256_mul_ps(_mm256_sub_ps(t, _mm256_set1_ps(a.rt0[r])), _mm256_set1_ps(a.rinv[r])));
            g0 = _mm256_add_ps(g0, _mm256_mul_ps(_mm256_set1_ps(a.rd[3 * r]), u));
            g1 = _mm256_add_ps(g1, _mm256_mul_ps(_mm256_set1_ps(a.rd[3 * r + 1]), u));
            g2 = _mm256_add_ps(g2, _mm256_mul_ps(_mm256_set1_ps(a.rd[3 * r + 2]), u));
        }
        for (int r = 0; r < a.na; ++r) {
            const __m256 u =
                clamp01x8(_mm256_mul_ps(_mm256_sub_ps(t, _mm256_set1_ps(a.at0[r])), _mm256_set1_ps(a.ainv[r])));
            g3 = _mm256_add_ps(g3, _mm256_mul_ps(_mm256_set1_ps(a.ad[r]), u));
        }
        const __m256i cr = bytex8(_mm256_mul_ps(_mm256_loadu_ps(a.cr + i), g0));
        const __m256i cg = bytex8(_mm256_mul_ps(_mm256_loadu_ps(a.cg + i), g1));
        const __m256i cb = bytex8(_mm256_mul_ps(_mm256_loadu_ps(a.cb + i), g2));
        const __m256i ca = bytex8(_mm256_mul_ps(_mm256_loadu_ps(a.ca + i), g3));
        const __m256 c = _mm256_castsi256_ps(_mm256_or_si256(
            _mm256_or_si256(cr, _mm256_slli_epi32(cg, 8)), _mm256_or_si256(_mm256_slli_epi32(cb, 16), _mm256_slli_epi32(ca, 24))));
        const __m256 x = _mm256_loadu_ps(a.px + i), y = _mm256_loadu_ps(a.py + i), z = _mm256_loadu_ps(a.pz + i);
        const __m256 wf = _mm256_castsi256_ps(w);
        storeRecords(a.out + i * 5, _mm256_castps256_ps128(x), _mm256_castps256_ps128(y), _mm256_castps256_ps128(z),
                     _mm256_castps256_ps128(wf), _mm256_castps256_ps128(c));
        storeRecords(a.out + i * 5 + 20, _mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1),
                     _mm256_extractf128_ps(z, 1), _mm256_extractf128_ps(wf, 1), _mm256_extractf128_ps(c, 1));
    }
}

bool haveAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif
}  // namespace

void ParticleSim::drawWhole(size_t b, size_t e) const {
    const Look& L = look_;
    constexpr int kMax = 8;
    float rt0[kMax], rinv[kMax], rd[3 * kMax], at0[kMax], ainv[kMax], ad[kMax];
    const int nr = int(std::min<size_t>(L.rgb.size(), kMax)), na = int(std::min<size_t>(L.alpha.size(), kMax));
    if (size_t(nr) < L.rgb.size() || size_t(na) < L.alpha.size()) {
        drawRange(b, e, true);  // a gradient of many keys: the plain loops
        return;
    }
    for (int r = 0; r < nr; ++r)
        rt0[r] = L.rgb[r].t0, rinv[r] = L.rgb[r].inv, rd[3 * r] = L.rgb[r].d[0], rd[3 * r + 1] = L.rgb[r].d[1],
        rd[3 * r + 2] = L.rgb[r].d[2];
    for (int r = 0; r < na; ++r) at0[r] = L.alpha[r].t0, ainv[r] = L.alpha[r].inv, ad[r] = L.alpha[r].d[3];
    static_assert(sizeof(PackedParticle) == 5 * sizeof(float), "five words a record");
    const WholeArgs args{px_.data(), py_.data(), pz_.data(), age_.data(), life_.data(), size_.data(), rot_.data(),
                         cr_.data(), cg_.data(), cb_.data(), ca_.data(), reinterpret_cast<float*>(draw_.data()),
                         L.s0, L.s1 - L.s0, L.sizeVaries || L.rgbVaries || L.alphaVaries, L.base, nr, na,
                         rt0, rinv, rd, at0, ainv, ad};
#if FW_HAVE_AVX2
    if (haveAvx2()) {
        const size_t e8 = b + (e - b) / 8 * 8;
        drawWholeKernel8(args, b, e8);
        b = e8;
    }
#endif
    drawWholeKernel(args, b, e);
}
#endif

}  // namespace eng
