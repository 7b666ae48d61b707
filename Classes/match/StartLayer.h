#pragma once

namespace eng {
class Scene;
}

// The start screen. Until it is built, scene() gives null and the flow shows a placeholder.
class StartLayer {
public:
    static eng::Scene* scene();
};
