// Irrlicht's side of the particle frame benchmark, in a unit of its own: Irrlicht's
// headers are C++17, not C++20.
#pragma once

class IrrlichtShow {
public:
    /// n live particles in steady state once the show has run past its longest life.
    explicit IrrlichtShow(int n);
    ~IrrlichtShow();
    IrrlichtShow(const IrrlichtShow&) = delete;
    IrrlichtShow& operator=(const IrrlichtShow&) = delete;
    bool ok() const { return device_ != nullptr; }
    /// One frame of 1/60 s through the scene manager; returns the particles drawn.
    int frame();

private:
    void* device_ = nullptr;  // irr::IrrlichtDevice
    double now_ = 1000;       // virtual milliseconds
};
