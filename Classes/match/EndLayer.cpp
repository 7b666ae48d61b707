#include "match/EndLayer.h"

eng::Scene* EndLayer::scene() { return nullptr; }
