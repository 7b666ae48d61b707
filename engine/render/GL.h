#pragma once

// The one place that includes the GL ES 2 headers.
#include <GLES2/gl2.h>

#include <cstdint>

namespace eng::gl {

// GL names (textures, buffers) belong to one context. A renderer opens a new generation
// when it starts and closes it when it goes; an object uploaded in an older generation
// uploads again and never deletes names it no longer owns.
uint32_t currentGeneration();  // 0 while no renderer is alive
uint32_t openGeneration();
void closeGeneration();

}  // namespace eng::gl
