// The fireworks' sounds, made by the engine's synthesiser. Names: "whistle1".."whistle3"
// (rocket launch), "bang1", "bang2" (shell bursts), "crackle" (crackling burst),
// "fuse_hiss" and "sparkler_fizz" (loopable, with a brief sputter gap at the seam),
// "tube_shot" (battery tube firing), "report" (second report of a shell), "firecracker",
// "dynamite", "spinner_whistle", "smoke_hiss", "confetti_pop".
#pragma once

/// Registers every firework clip with eng::registerSound; repeat calls are harmless.
void registerFireworkSounds();
