// Turns an effect recipe into samples.
#pragma once

#include "Recipe.h"
#include "Wav.h"

namespace sound {

// Mono, 44100 Hz; the same recipe always gives the same samples.
Audio renderRecipe(const Recipe& recipe);

}  // namespace sound
