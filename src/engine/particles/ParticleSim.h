// Particle simulation without the scene: parameters, emission, integration and the
// per-particle state an emitter component owns. Deterministic for a given seed.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Random.h"
#include "engine/math/Vec.h"
#include "engine/render/RenderFrame.h"

namespace eng {

struct ParticleBurst {
    float time = 0;  // seconds after play
    int count = 10;
    int cycles = 1;
    float interval = 0.01f;
};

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
    Vec3 shapeBox{1, 1, 1};
    float randomizeDirection = 0;   // 0..1 blend towards a random direction
    Gradient colorOverLifetime;     // multiplies the start colour; empty = white
    float sizeOverLifetimeStart = 1, sizeOverLifetimeEnd = 1;  // size multiplier, linear
    float spinMin = 0, spinMax = 0; // radians per second
    bool worldSpace = true;         // false: particles move with the emitter
    int maxParticles = 1000;
    BlendMode blend = BlendMode::Additive;
    std::string texture;
};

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
    /// Starts emitting from the beginning of the duration; keeps live particles.
    void play();
    /// Stops emitting; live particles finish their lives unless `clear`.
    void stop(bool clear = false);
    bool isEmitting() const { return emitting_; }
    /// Emitting, or particles still alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    /// Advances by dt seconds; `emitter` is the emitter's world transform (scale ignored).
    void simulate(float dt, const ParticleParams& p, const Mat4& emitter);
    /// Spawns n particles at once.
    void emit(int n, const ParticleParams& p, const Mat4& emitter);
    /// Appends the live particles in world space to `out`.
    void collect(const ParticleParams& p, const Mat4& emitter, std::vector<ParticleVertex>& out) const;
    const std::vector<Particle>& particles() const { return particles_; }
    float time() const { return time_; }

private:
    Random rng_;
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float time_ = 0;          // seconds since play
    float emitAccum_ = 0;
    float distAccum_ = 0;
    bool hasLastPos_ = false;
    Vec3 lastPos_;
    std::vector<int> burstDone_;  // cycles fired per burst
};

}  // namespace eng
