// Small vector value types with component-wise arithmetic. Colours are
// Vector4D<float> with components 0 to 1 (x = red ... w = alpha).
#pragma once

#include <cmath>

namespace KX {

// Components start at zero through their member initialisers.
template <typename T>
struct Vector2D {
    T x{}, y{};
    constexpr Vector2D() = default;
    constexpr Vector2D(T x, T y) : x(x), y(y) {}
    // The T(...) casts turn promoted results back into T, so with unsigned char 200 + 100 gives
    // 44.
    constexpr Vector2D operator+(const Vector2D& o) const { return {T(x + o.x), T(y + o.y)}; }
    constexpr Vector2D operator-(const Vector2D& o) const { return {T(x - o.x), T(y - o.y)}; }
    constexpr Vector2D operator*(T f) const { return {T(x * f), T(y * f)}; }
    constexpr Vector2D operator/(T f) const { return {T(x / f), T(y / f)}; }
    Vector2D& operator+=(const Vector2D& o) { x += o.x; y += o.y; return *this; }
    Vector2D& operator-=(const Vector2D& o) { x -= o.x; y -= o.y; return *this; }
    Vector2D& operator*=(T f) { x *= f; y *= f; return *this; }
    constexpr bool operator==(const Vector2D& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2D& o) const { return !(*this == o); }
    // The sum is computed in the promoted type and converted to T on return.
    constexpr T Dot(const Vector2D& o) const { return x * o.x + y * o.y; }
    // The square root is taken in double and converted to T, so an integer (3, 4) gives 5 and an
    // integer (1, 1) gives 1.
    T Length() const { return T(std::sqrt(double(x * x + y * y))); }
};

template <typename T>
struct Vector3D {
    T x{}, y{}, z{};
    constexpr Vector3D() = default;
    constexpr Vector3D(T x, T y, T z) : x(x), y(y), z(z) {}
    constexpr Vector3D operator+(const Vector3D& o) const { return {T(x + o.x), T(y + o.y), T(z + o.z)}; }
    constexpr Vector3D operator-(const Vector3D& o) const { return {T(x - o.x), T(y - o.y), T(z - o.z)}; }
    constexpr Vector3D operator*(T f) const { return {T(x * f), T(y * f), T(z * f)}; }
    constexpr Vector3D operator/(T f) const { return {T(x / f), T(y / f), T(z / f)}; }
    Vector3D& operator+=(const Vector3D& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3D& operator-=(const Vector3D& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3D& operator*=(T f) { x *= f; y *= f; z *= f; return *this; }
    constexpr bool operator==(const Vector3D& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3D& o) const { return !(*this == o); }
    constexpr T Dot(const Vector3D& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector3D Cross(const Vector3D& o) const {
        // Follows the right-hand rule: (1,0,0) × (0,1,0) gives (0,0,1).
        return {T(y * o.z - z * o.y), T(z * o.x - x * o.z), T(x * o.y - y * o.x)};
    }
    T Length() const { return T(std::sqrt(double(x * x + y * y + z * z))); }
    // The vector scaled to length 1; a zero vector stays zero.
    Vector3D Normalized() const {
        T len = Length();
        // For integer T the division truncates, so an integer (3, 4, 0) gives (0, 0, 0).
        return len != T(0) ? *this / len : *this;
    }
};

// Has no division or dot product, unlike the 2D and 3D forms.
template <typename T>
struct Vector4D {
    T x{}, y{}, z{}, w{};
    constexpr Vector4D() = default;
    constexpr Vector4D(T x, T y, T z, T w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4D operator+(const Vector4D& o) const { return {T(x + o.x), T(y + o.y), T(z + o.z), T(w + o.w)}; }
    constexpr Vector4D operator-(const Vector4D& o) const { return {T(x - o.x), T(y - o.y), T(z - o.z), T(w - o.w)}; }
    constexpr Vector4D operator*(T f) const { return {T(x * f), T(y * f), T(z * f), T(w * f)}; }
    Vector4D& operator+=(const Vector4D& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    Vector4D& operator*=(T f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    // The comparison is exact, so float colours that differ only by rounding are unequal.
    constexpr bool operator==(const Vector4D& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4D& o) const { return !(*this == o); }

    // Reads a colour written "#rrggbbaa" into out[0..3]; components missing
    // from the text stay 255 (so "#rrggbb" is opaque). Returns the number of
    // components read (0 when the text does not start with '#' or is null).
    static int SetFromHTML(const char* text, T* out);
};

// Float colours: each component scaled by 1/255.
template <>
int Vector4D<float>::SetFromHTML(const char* text, float* out);
// Byte colours keep the values read, 0 to 255, unscaled.
template <>
int Vector4D<unsigned char>::SetFromHTML(const char* text, unsigned char* out);

}  // namespace KX
