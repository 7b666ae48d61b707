/*
 * Supplies the small value types that carry positions, sizes, rectangles, colours and affine
 * transforms, with most of their arithmetic inline. A Rect is a Vec2 origin plus a Size, and its
 * far edges are computed from these rather than stored. AffineTransform maps Vec2 points and
 * chains by multiplication. Equality compares floats exactly, member by member, so results that
 * differ only by rounding are unequal.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace eng {

inline constexpr float kPi = 3.14159265358979323846f;
inline float degToRad(float degrees) { return degrees * kPi / 180.0f; }
inline float radToDeg(float radians) { return radians * 180.0f / kPi; }

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    float length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root, so a distance can be tested against a squared limit: (3, 4) gives 25,
    // which is within a radius of 6 because 36 is larger.
    constexpr float lengthSquared() const { return x * x + y * y; }
    float distance(Vec2 o) const { return (*this - o).length(); }
    constexpr float distanceSquared(Vec2 o) const { return (*this - o).lengthSquared(); }
    // Positive when the two vectors are less than 90 degrees apart, zero when they are
    // perpendicular.
    constexpr float dot(Vec2 o) const { return x * o.x + y * o.y; }
    // The z part of the 3D cross product. Its sign gives the turn: (1, 0) cross (0, 1) is 1, so
    // `o` lies counter-clockwise of this vector.
    constexpr float cross(Vec2 o) const { return x * o.y - y * o.x; }
    // A zero vector stays zero instead of being divided by its length.
    Vec2 normalized() const {
        float len = length();
        return len > 0 ? Vec2{x / len, y / len} : Vec2{};
    }
    // Angle from the +x axis in radians.
    float angle() const { return std::atan2(y, x); }
    // Counter-clockwise with y pointing up: (1, 0) turned by kPi / 2 lands at about (0, 1).
    Vec2 rotated(float radians) const {
        float c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    // t is not clamped: from 0 to 10, a t of 1.5 gives 15. Rounding may leave the result at t = 1
    // slightly off b.
    static Vec2 lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
inline constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vec3&) const = default;
};

struct Size {
    float width = 0, height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
    constexpr Size operator+(Size o) const { return {width + o.width, height + o.height}; }
    constexpr Size operator-(Size o) const { return {width - o.width, height - o.height}; }
    constexpr bool operator==(const Size&) const = default;
    // Both sides must be zero; a size of 0 by 5 does not count.
    constexpr bool isZero() const { return width == 0 && height == 0; }
};

// Sizes are expected to be non-negative and are not normalised. With a negative width maxX() falls
// below minX(), and contains() matches nothing.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width * 0.5f; }
    constexpr float midY() const { return origin.y + size.height * 0.5f; }
    constexpr Vec2 center() const { return {midX(), midY()}; }

    // Edges count as inside, so a touch on a border hits.
    constexpr bool contains(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool intersects(const Rect& o) const {
        // Looks for a gap on either axis. The comparisons are strict, so rectangles that only
        // touch still intersect, such as x 0..10 and x 10..20.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() ||
                 o.maxY() < minY());
    }
    // An empty rectangle still counts through its origin: an empty one at (0, 0) joined with a 5
    // by 5 one at (10, 10) gives 15 by 15 from (0, 0).
    Rect unionWith(const Rect& o) const;
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t ar, uint8_t ag, uint8_t ab, uint8_t aa) : r(ar), g(ag), b(ab), a(aa) {}
    // Not explicit, so a Color3B can be passed where a Color4B is wanted and becomes opaque.
    constexpr Color4B(Color3B c, uint8_t aa = 255) : r(c.r), g(c.g), b(c.b), a(aa) {}
    constexpr Color3B rgb() const { return {r, g, b}; }
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float ar, float ag, float ab, float aa) : r(ar), g(ag), b(ab), a(aa) {}
    // Maps 0..255 onto 0..1, with 255 giving exactly 1. toColor4B() rounds to nearest, so each
    // byte survives the round trip.
    constexpr explicit Color4F(Color4B c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}
    constexpr explicit Color4F(Color3B c, float aa = 1)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(aa) {}
    Color4B toColor4B() const;
    constexpr bool operator==(const Color4F&) const = default;
};

// 2D affine transform, column-vector convention:
//   x' = a*x + c*y + tx
//   y' = b*x + d*y + ty
struct AffineTransform {
    // The defaults form the identity matrix; identity() relies on them by returning an empty
    // initialiser.
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise by `radians` (maths convention).
    static AffineTransform rotation(float radians);

    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // Leaves out the translation, for directions and offsets: under translation(5, 0), the vector
    // (1, 0) stays as it is, while apply() moves the point to (6, 0).
    constexpr Vec2 applyToVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Rect applyToRect(const Rect& r) const;  // bounding box of the transformed rectangle

    // (this * other): apply `other` first, then `this`.
    AffineTransform operator*(const AffineTransform& o) const;
    // A zero determinant yields the identity, so a caller that must tell that case apart checks
    // determinant() first.
    AffineTransform inverted() const;
    // The signed area factor: scaling(2, 3) gives 6, and a mirroring transform gives a negative
    // value.
    constexpr float determinant() const { return a * d - b * c; }
    constexpr bool operator==(const AffineTransform&) const = default;
};

}  // namespace eng
