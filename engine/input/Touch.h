#pragma once

#include "engine/base/Math.h"
#include "engine/base/Ref.h"

namespace eng {

// One finger (or the mouse). Locations are in window coordinates, design units, y up.
class Touch : public Ref {
public:
    static Touch* create(int id, const Vec2& location);

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    Vec2 getDelta() const { return location_ - previous_; }

    // The platform layer moves a touch as the finger moves.
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    Touch(int id, const Vec2& location)
        : id_(id), location_(location), previous_(location), start_(location) {}

    int id_;
    Vec2 location_, previous_, start_;
};

inline Touch* Touch::create(int id, const Vec2& location) {
    return autoreleased(new Touch(id, location));
}

}  // namespace eng
