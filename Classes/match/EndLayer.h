#pragma once

namespace eng {
class Scene;
}

// The end screen. Until it is built, scene() gives null and the flow shows a placeholder.
class EndLayer {
public:
    static eng::Scene* scene();
};
