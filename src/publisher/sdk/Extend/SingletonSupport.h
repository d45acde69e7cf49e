// Pieces the singleton kinds share: the error they raise, the printed name of a
// class ("Kf.AndroidBridge", as the log texts want it), and a reset of every
// singleton's static state for a fresh world.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Kf::Extend {

/// A singleton that cannot be created, or an implementation of the wrong kind.
class SingletonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// "Kf.Extend.Sound" for Kf::Extend::Sound: the demangled name with "." between scopes.
std::string fullTypeName(const std::type_info& t);

template <class T>
std::string FullTypeName() {
    return fullTypeName(typeid(T));
}

/// Whether the current world differs from the one `seen` holds; updates `seen`. A
/// scene singleton's statics belong to one world: a new world (the next run of a
/// test, say) starts them afresh, as a new application would.
bool newWorld(uint64_t& seen);

/// Each singleton class adds a reset of its statics on first use.
void addSingletonReset(void (*reset)());
/// Forgets every singleton and its quitting flag. A program has one world and never
/// needs it; tests that build a new world per case call it between cases.
void resetAllSingletons();

}  // namespace Kf::Extend
