// Touch records as text for the touch tests: "id phase x,y d dx,dy".
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "backend/sdl/TouchTracker.h"

namespace touchtest {

inline const char* phaseName(eng::TouchPhase p) {
    switch (p) {
        case eng::TouchPhase::Began: return "began";
        case eng::TouchPhase::Moved: return "moved";
        case eng::TouchPhase::Stationary: return "stationary";
        case eng::TouchPhase::Ended: return "ended";
        case eng::TouchPhase::Canceled: return "canceled";
    }
    return "?";
}

/// Emits one frame of `t` into a fresh input state and returns its records as text.
inline std::vector<std::string> emitFrame(backend::TouchTracker& t) {
    eng::InputState in;
    in.beginFrame();
    t.emit(in);
    std::vector<std::string> out;
    for (const eng::Touch& r : in.touches()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%d %s %g,%g d %g,%g", r.fingerId, phaseName(r.phase), double(r.position.x),
                      double(r.position.y), double(r.deltaPosition.x), double(r.deltaPosition.y));
        out.push_back(buf);
    }
    return out;
}

}  // namespace touchtest
