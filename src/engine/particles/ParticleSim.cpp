// Particle simulation: the emission clock (delay, cycles, rate, distance, bursts), shape
// sampling and semi-implicit Euler integration over a structure of arrays.
// Depends on engine/math only. Single-threaded; allocation happens only when the
// arrays grow past their reserve (maxParticles, capped at kMaxReserve).
#include "engine/particles/ParticleSim.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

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
    if (clear)
        for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_}) v->clear();
    if (clear) color_.clear();
}

void ParticleSim::reserveFor(const ParticleParams& p) {
    size_t want = std::min(size_t(std::max(0, p.maxParticles)), kMaxReserve);
    if (age_.capacity() >= want) return;
    for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_}) v->reserve(want);
    color_.reserve(want);
}

void ParticleSim::push(const Particle& q) {
    px_.push_back(q.position.x), py_.push_back(q.position.y), pz_.push_back(q.position.z);
    vx_.push_back(q.velocity.x), vy_.push_back(q.velocity.y), vz_.push_back(q.velocity.z);
    rot_.push_back(q.rotation), spin_.push_back(q.spin);
    age_.push_back(q.age), life_.push_back(q.lifetime);
    size_.push_back(q.startSize);
    color_.push_back(q.startColor);
}

Particle ParticleSim::particle(size_t i) const {
    Particle q;
    q.position = position(i);
    q.velocity = {vx_[i], vy_[i], vz_[i]};
    q.startColor = color_[i];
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

void ParticleSim::emitAt(int n, const ParticleParams& p, const Vec3& position) {
    reserveFor(p);
    Pose pose;
    pose.origin = position;
    for (int i = 0; i < n && int(count()) < p.maxParticles; ++i) spawn(p, pose, pose.origin, 0);
}

void ParticleSim::emit(int n, const ParticleParams& p, const Mat4& emitter) {
    reserveFor(p);
    Pose pose = poseOf(emitter);
    for (int i = 0; i < n && int(count()) < p.maxParticles; ++i) spawn(p, pose, pose.origin, 0);
}

void ParticleSim::integrateAll(float h, const ParticleParams& p) {
    const Vec3 accel = acceleration(p);
    const float damp = dampFactor(p, h);
    const size_t n = count();
    // The same rule as integrate(), one quantity at a time: straight loops over
    // unaliased arrays, which the compiler turns into vector code.
    auto axis = [&](float* __restrict pos, float* __restrict vel, float a) {
        const float dv = a * h;
        for (size_t i = 0; i < n; ++i) {
            const float v = (vel[i] + dv) * damp;
            vel[i] = v;
            pos[i] += v * h;
        }
    };
    axis(px_.data(), vx_.data(), accel.x);
    axis(py_.data(), vy_.data(), accel.y);
    axis(pz_.data(), vz_.data(), accel.z);
    float* __restrict rot = rot_.data();
    const float* __restrict spin = spin_.data();
    for (size_t i = 0; i < n; ++i) rot[i] += spin[i] * h;
    // Ageing and the test for deaths in one pass; the compaction runs only when one died.
    float* __restrict age = age_.data();
    const float* __restrict life = life_.data();
    int died = 0;
    for (size_t i = 0; i < n; ++i) {
        const float a = age[i] + h;
        age[i] = a;
        died |= int(a >= life[i]);
    }
    if (died) removeDead();
}

void ParticleSim::removeDead() {
    // Swap-remove: the last particle takes the place of each one that died. Deaths are
    // recorded in the order they are found, which depends only on the simulation.
    size_t n = count();
    for (size_t i = 0; i < n;) {
        if (age_[i] < life_[i]) {
            ++i;
            continue;
        }
        deaths_.push_back(position(i));
        --n;
        px_[i] = px_[n], py_[i] = py_[n], pz_[i] = pz_[n];
        vx_[i] = vx_[n], vy_[i] = vy_[n], vz_[i] = vz_[n];
        rot_[i] = rot_[n], spin_[i] = spin_[n], age_[i] = age_[n], life_[i] = life_[n], size_[i] = size_[n];
        color_[i] = color_[n];
    }
    if (n == count()) return;
    for (auto* v : {&px_, &py_, &pz_, &vx_, &vy_, &vz_, &rot_, &spin_, &age_, &life_, &size_}) v->resize(n);
    color_.resize(n);
}

void ParticleSim::step(double h, const ParticleParams& p, const Pose& pose, const Vec3& from, const Vec3& to) {
    integrateAll(float(h), p);
    if (!emitting_ || h <= 0) return;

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
    integrateAll(float(h), p);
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
    for (int i = 0; i < steps; ++i) {
        const Vec3 a = lerp(from, to, float(i) / float(steps));
        const Vec3 b = lerp(from, to, float(i + 1) / float(steps));
        step(h, p, pose, a, b);
    }
    lastPos_ = to;
    hasLastPos_ = true;
}

void ParticleSim::collect(const ParticleParams& p, const Mat4& emitter, std::vector<ParticleVertex>& out) const {
    const size_t n = count();
    const size_t first = out.size();
    if (out.capacity() < first + n) out.reserve(std::max(first + n, out.capacity() * 2));
    const Pose pose = poseOf(emitter);
    const bool fade = !p.colorOverLifetime.colorKeys.empty() || !p.colorOverLifetime.alphaKeys.empty();
    const float s0 = p.sizeOverLifetimeStart, ds = p.sizeOverLifetimeEnd - p.sizeOverLifetimeStart;
    // Fewer puffs of a thinned cloud: each covers what 1 / density of them did.
    const float thin = p.blend != BlendMode::Additive && p.density > 0 && p.density < 1 ? 1.0f / p.density : 1.0f;
    // Appended one by one: a resize would write every vertex twice.
    for (size_t i = 0; i < n; ++i) {
        const float t = life_[i] > 0 ? clamp01(age_[i] / life_[i]) : 1.0f;
        ParticleVertex& v = out.emplace_back();
        const Vec3 q{px_[i], py_[i], pz_[i]};
        v.position = p.worldSpace ? q : pose.origin + pose.vector(q);
        v.size = size_[i] * (s0 + ds * t);
        v.color = fade ? color_[i] * p.colorOverLifetime.evaluate(t) : color_[i];
        if (thin != 1.0f) v.color.a = 1.0f - std::pow(1.0f - clamp01(v.color.a), thin);
        v.rotation = rot_[i];
    }
}

}  // namespace eng
