#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationData.h"

namespace eng {

// The readable form of an animation file (".anim"), as people write and review it; FORMAT.md
// describes it. The build compiles each source into the runtime file with tools/anim, and
// tests build their fixtures from source text the same way.
class AnimationSource {
public:
    // Parses source text. On any fault: nullopt, and `errors` holds every problem found as
    // "<sourceName>:<line>: <what is wrong>", in line order.
    static std::optional<AnimationData> parse(const std::string& text,
                                              const std::string& sourceName,
                                              std::vector<std::string>& errors);
    // Source text straight to runtime-file bytes; empty on any fault (see `errors`).
    static std::string compile(const std::string& text, const std::string& sourceName,
                               std::vector<std::string>& errors);
};

}  // namespace eng
