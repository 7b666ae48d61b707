#pragma once

#include <optional>
#include <string>

#include "engine/render/ParticleSystem.h"

namespace eng {

// Particle files are text, one setting per line ("name value..."), '#' starts a comment:
//
//   totalParticles 300
//   duration 1.2
//   emissionRate 250
//   life 1.1
//   lifeVar 0.3
//   angle 90
//   angleVar 360
//   speed 420
//   speedVar 120
//   gravity 0 -500
//   startSize 28
//   endSize 6
//   startColor 1 0.85 0.3 1
//   startColorVar 0 0.15 0.3 0
//   endColor 1 0.3 0.1 0
//   positionVar 4 4
//   blend additive            (or normal)
//   positionType free         (or relative)
//   texture particle_star.png (none: the built-in dot)
//
// Every field of ParticleSettings can be named; those not named keep their defaults.
struct ParticleFile {
    ParticleSettings settings;
    ParticlePositionType positionType = ParticlePositionType::Free;
    std::string texture;
};

// The most particles a file may ask for at once; a larger count is damage, not content (a
// firework uses a few hundred), and would cost a frame its memory and time.
constexpr int kMaxParticlesInAFile = 10000;

// Unknown names and bad values (a totalParticles outside 0..kMaxParticlesInAFile among them)
// are logged with their line and skipped.
ParticleFile parseParticleFile(const std::string& text, const std::string& nameForLog);

}  // namespace eng
