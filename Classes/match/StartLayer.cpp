#include "match/StartLayer.h"

eng::Scene* StartLayer::scene() { return nullptr; }
