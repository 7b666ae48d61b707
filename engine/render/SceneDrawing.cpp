// Drawing of the plain scene node kinds. The renderer fills these in.
#include "engine/scene/Layer.h"

namespace eng {

void LayerColor::draw(Renderer&, const AffineTransform&) {}
void LayerGradient::draw(Renderer&, const AffineTransform&) {}

}  // namespace eng
