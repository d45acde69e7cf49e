// Particle simulation without the scene: parameters, emission, integration and the
// per-particle state an emitter component owns. Deterministic for a given seed.
//
// Use: the owning component keeps one ParticleSim and one ParticleParams, calls play(),
// then simulate(dt, params, emitterWorld) once per frame and collect() when drawing.
// The simulation owns its own Random, so two emitters with the same seed, parameters
// and frame times produce the same particles, byte for byte; it touches no global state.
//
// Clock: time runs only while emitting. Emission starts startDelay seconds after play();
// then cycles of `duration` seconds follow (the delay applies once, before the first cycle).
// Burst times are seconds into a cycle; bursts re-arm at each cycle. At the end of a cycle
// a looping emitter wraps, a non-looping one stops emitting and its particles live on.
//
// Frames longer than 0.1 s are split into steps of at most 0.1 s, and particles born
// inside a step are aged by the rest of the step, born where the emitter was at that
// moment (world space), so a slow first frame gives a spread, not a clump. Of a frame
// longer than 10 s only the last 10 s emit; earlier time ages the live particles only.
//
// Storage is a structure of arrays, one array per quantity, so the per-frame update
// is a few straight loops the compiler vectorises; a particle that dies is replaced by
// the last one (swap-remove), so the order of the live particles depends on who died,
// though never on anything but the seed, the parameters and the frame times.
//
// Draw data: one 20-byte record per particle in the form the GPU takes. Once an
// emitter is drawn, each simulate() writes the records in the same pass that moves the
// particles (only the fields that change: colour and size over lifetime, spin), and
// collect() copies them out; an emitter nobody draws writes none.
//
// Limits: single-threaded; the emitter's scale is ignored; an emitter that teleports
// while emitting per metre spawns along the jump (stop it first).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Random.h"
#include "engine/math/Vec.h"
#include "engine/render/RenderFrame.h"

namespace eng {

struct ParticleBurst {
    float time = 0;          // seconds into each cycle (after startDelay)
    int count = 10;          // particles per cycle of the burst
    int cycles = 1;          // repeats, at least 1
    float interval = 0.01f;  // seconds between repeats
};

/// Where particles start and which way they fly, in emitter space:
/// Point: the origin, along +y. Sphere: within shapeRadius, radially outward.
/// Hemisphere: the +y half of the sphere. Cone: from a disc of shapeRadius in the xz plane,
/// along +y tilted outward up to shapeAngle at the rim (radius 0: anywhere within the angle).
/// Box: within shapeBox (full extents, centred), along +y.
enum class EmitShape : uint8_t { Point, Sphere, Hemisphere, Cone, Box };

struct ParticleParams {
    float duration = 5;
    bool looping = true;
    bool playOnAwake = false;
    float startDelay = 0;
    float lifetimeMin = 1, lifetimeMax = 1;
    float speedMin = 5, speedMax = 5;
    float sizeMin = 1, sizeMax = 1;
    Gradient startColor;            // each particle takes a colour drawn at random along it
    float startRotation = 0;        // radians
    float startRotationRandom = 0;  // extra random rotation in [0, this] radians
    float gravity = 0;              // multiple of 9.81 down (world -y)
    float drag = 0;                 // per second, velocity *= max(0, 1 - drag * dt)
    Vec3 constantForce;             // world units per second squared (e.g. smoke buoyancy)
    float emissionRate = 10;        // particles per second while playing
    float emissionPerMeter = 0;     // particles per unit the emitter travels (trails)
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Cone;
    float shapeAngle = 25;          // cone half-angle, degrees
    float shapeRadius = 0.1f;
    float radiusThickness = 1;      // emitting fraction of the radius from the rim inward: 0 = surface, 1 = volume
    Vec3 shapeBox{1, 1, 1};
    float randomizeDirection = 0;   // 0..1 blend towards a random direction
    Gradient colorOverLifetime;     // multiplies the start colour; empty = white
    float sizeOverLifetimeStart = 1, sizeOverLifetimeEnd = 1;  // size multiplier, linear
    float spinMin = 0, spinMax = 0; // radians per second
    bool worldSpace = true;         // false: particles move with the emitter
    int maxParticles = 1000;
    BlendMode blend = BlendMode::Additive;
    std::string texture;
    // Set by the engine each frame from the quality preset, not a scene field: the
    // share of particles emitted (rate, bursts, per metre). Below 1 alpha particles
    // are made denser so a cloud of fewer puffs covers what the full one did.
    float density = 1;
};

/// One particle, as the accessors give it.
struct Particle {
    Vec3 position;  // world space, or emitter space when !worldSpace
    Vec3 velocity;
    Color startColor;
    float startSize = 1;
    float rotation = 0;
    float spin = 0;
    float lifetime = 1;
    float age = 0;
};

class ParticleSim {
public:
    explicit ParticleSim(uint64_t seed = 1) : rng_(seed) {}
    /// Starts emitting from the beginning (time 0, delay and bursts re-armed); keeps live particles.
    void play();
    /// Stops emitting; live particles finish their lives unless `clear`.
    void stop(bool clear = false);
    bool isEmitting() const { return emitting_; }
    /// Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || count() > 0; }
    /// Advances by dt seconds (negative or non-finite: 0); `emitter` is the emitter's world
    /// transform (scale ignored). Call once per frame, with the same params each time.
    void simulate(float dt, const ParticleParams& p, const Mat4& emitter);
    /// Spawns n particles at once at the emitter, whether emitting or not (up to maxParticles).
    void emit(int n, const ParticleParams& p, const Mat4& emitter);
    /// Spawns n particles at a world position with the shape's directions along the world axes.
    void emitAt(int n, const ParticleParams& p, const Vec3& position);
    /// Positions (in simulation space) of the particles that died in the last simulate().
    const std::vector<Vec3>& recentDeaths() const { return deaths_; }
    /// Bursts (cycles of them included) that went off in the last simulate().
    int recentBursts() const { return burstsFired_; }
    /// Appends the live particles' draw records, in world space, to `out`. `p` must be
    /// the parameters of the last simulate() (its colour and size over lifetime).
    void collect(const ParticleParams& p, const Mat4& emitter, std::vector<PackedParticle>& out) const;
    /// Live particles.
    size_t count() const { return age_.size(); }
    /// What collect()'s colour bytes are multiplied by: lit smoke may be brighter than white.
    static float colorScale(const ParticleParams& p) { return p.blend == BlendMode::Additive ? 1.0f : 2.0f; }
    /// Position of live particle i (simulation space).
    Vec3 position(size_t i) const { return {px_[i], py_[i], pz_[i]}; }
    /// Velocity of live particle i (simulation space, per second).
    Vec3 velocity(size_t i) const { return {vx_[i], vy_[i], vz_[i]}; }
    /// Live particle i, gathered from the arrays.
    Particle particle(size_t i) const;
    /// Every live particle, gathered (a copy: for tests and tools, not per frame).
    std::vector<Particle> particles() const;
    /// Seconds of emitting time since play().
    float time() const { return float(time_); }

private:
    // The emitter's world pose with scale removed: origin and unit axes.
    struct Pose {
        Vec3 origin, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
        Vec3 vector(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    };
    static Pose poseOf(const Mat4& m);
    // What the draw records are made from, kept to see when it changes.
    struct Look {
        struct Ramp { float t0, inv, d[4]; };  // a gradient segment: rise d over [t0, t0 + 1 / inv]
        bool ready = false;
        Gradient fade;
        float s0 = 1, s1 = 1, thin = 1, rgbScale = 1;
        bool rgbVaries = false, alphaVaries = false, sizeVaries = false;
        float base[4] = {1, 1, 1, 1};  // the gradient's value at t = 0
        std::vector<Ramp> rgb, alpha;
    };
    static constexpr size_t kChunk = 256;  // particles per pass of the fused loop (L1-sized)
    void reserveFor(const ParticleParams& p);
    void push(const Particle& q);
    void removeDead();
    void integrateAll(float h, const ParticleParams& p, bool draw);
    void integrateRange(size_t b, size_t e, float h, const Vec3& accel, float damp);
    bool prepareLook(const ParticleParams& p) const;
    void drawRange(size_t b, size_t e, bool full) const;
    void drawWhole(size_t b, size_t e) const;
    void drawNewborns(const ParticleParams& p, size_t first);  // whole records, four particles at a time
    void step(double h, const ParticleParams& p, const Pose& pose, const Vec3& from, const Vec3& to, bool last);
    void emitStep(double h, const ParticleParams& p, const Pose& pose, const Vec3& from, const Vec3& to);
    void skip(double h, const ParticleParams& p);
    void spawn(const ParticleParams& p, const Pose& pose, const Vec3& origin, float preAge);

    Random rng_;
    // One array per quantity, all of count() elements.
    std::vector<float> px_, py_, pz_, vx_, vy_, vz_, rot_, spin_, age_, life_, size_;
    std::vector<float> cr_, cg_, cb_, ca_;  // start colour
    // Draw records, one per particle; a cache of the state, so collect() may fill it.
    mutable std::vector<PackedParticle> draw_;
    mutable Look look_;
    mutable bool drawValid_ = true;  // every record matches its particle
    mutable bool drawn_ = false;     // collected since the last simulate()
    bool fusing_ = false;            // inside a simulate() that writes records
    bool anySpin_ = false;           // some live particle has a spin
    std::vector<uint32_t> deadGroups_;  // first index of each group with a death, ascending
    bool emitting_ = false;
    // Doubles: frame times summed over minutes must not drift (see ARCHITECTURE, pitfalls).
    double time_ = 0;       // emitting seconds since play
    double cycleTime_ = 0;  // seconds into the current cycle, after the delay
    double emitAccum_ = 0;  // particles owed by the rate, fraction carried
    double distAccum_ = 0;  // particles owed by the distance travelled
    bool hasLastPos_ = false;
    Vec3 lastPos_;
    std::vector<int> burstDone_;  // cycles fired per burst in the current cycle
    std::vector<Vec3> deaths_;
    int burstsFired_ = 0;
};

}  // namespace eng
