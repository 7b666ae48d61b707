/*
 * Builds a window-sized node placed by its lower-left corner but scaled and rotated about its
 * centre.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"

namespace eng {

Scene* Scene::create() { return createInited(new Scene()); }

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

Scene::~Scene() = default;

bool Scene::init() {
    // The director's window size must be set before this runs.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

}  // namespace eng
