#pragma once
// The game's 2D, 3D and 4-word vectors. All arithmetic is single precision;
// z is up and headings lie in the x-y plane.
#include <cmath>

class CVector {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr CVector() = default;
  constexpr CVector(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  CVector& operator+=(const CVector& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  CVector& operator-=(const CVector& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  CVector& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // this += b, and the sum is also written to out.
  CVector& AddInPlace(CVector& out, const CVector& b) {
    *this += b;
    out = *this;
    return *this;
  }
  // this -= b, and the difference is also written to out.
  CVector& SubtractInPlace(CVector& out, const CVector& b) {
    *this -= b;
    out = *this;
    return *this;
  }
  // One division, then three multiplications by the reciprocal; the last bit
  // may differ from dividing each component.
  CVector& DivideInPlace(float s) { return *this *= 1.0f / s; }

  float Dot(const CVector& b) const { return x * b.x + y * b.y + z * b.z; }
  float MagnitudeSqr() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(MagnitudeSqr()); }
  float Magnitude2D() const { return std::sqrt(x * x + y * y); }

  // Divides by the length and returns it; a zero vector stays zero and gives 0.
  float Normalise();
  // Like Normalise, but anything of length 1e-6 or less becomes the zero
  // vector and gives 0.
  float NormaliseWithLength();
  // Multiplies by DivideBySqrt(1, |v|^2) and returns that factor.
  float NormaliseQuick();
  // Turns the vector onto the cone of half-angle acos(cosine) about the unit
  // axis when it lies outside, keeping its length; true when it moved.
  bool RotateTowards(const CVector& axis, float cosine);
  bool ClampToCone(const CVector& axis, float cosine) { return RotateTowards(axis, cosine); }
};

class CVector4 {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

  constexpr CVector4() = default;
  constexpr CVector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
  constexpr explicit CVector4(const CVector& v, float aw = 0.0f) : x(v.x), y(v.y), z(v.z), w(aw) {}

  constexpr CVector Xyz() const { return CVector(x, y, z); }
};

class CVector2D {
 public:
  float x = 0.0f, y = 0.0f;

  constexpr CVector2D() = default;
  constexpr CVector2D(float ax, float ay) : x(ax), y(ay) {}
  constexpr explicit CVector2D(const CVector& v) : x(v.x), y(v.y) {}

  float MagnitudeSqr() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(MagnitudeSqr()); }
  // Divides by the length; the zero vector becomes (1, 0).
  CVector2D& Normalise();
};

static_assert(sizeof(CVector) == 12 && sizeof(CVector4) == 16 && sizeof(CVector2D) == 8);

inline CVector operator+(const CVector& a, const CVector& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline CVector operator-(const CVector& a, const CVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CVector operator-(const CVector4& a, const CVector& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline CVector operator-(const CVector& a) { return {-a.x, -a.y, -a.z}; }
inline CVector operator*(float s, const CVector& v) { return {s * v.x, s * v.y, s * v.z}; }
inline CVector operator*(const CVector& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

inline CVector2D operator+(const CVector2D& a, const CVector2D& b) {
  return {a.x + b.x, a.y + b.y};
}
inline CVector2D operator-(const CVector2D& a, const CVector2D& b) {
  return {a.x - b.x, a.y - b.y};
}
inline CVector2D operator*(float s, const CVector2D& v) { return {s * v.x, s * v.y}; }
inline CVector2D operator*(const CVector2D& v, float s) { return {v.x * s, v.y * s}; }

inline float DotProduct(const CVector& a, const CVector& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float DotProduct2D(const CVector2D& a, const CVector2D& b) { return a.x * b.x + a.y * b.y; }

inline CVector CrossProduct(const CVector& a, const CVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline CVector CrossProduct(const CVector4& a, const CVector& b) {
  return CrossProduct(a.Xyz(), b);
}

inline float VectorMagnitude(const CVector& v) { return v.Magnitude(); }
inline float DistanceSquared(const CVector& a, const CVector& b) { return (a - b).MagnitudeSqr(); }
inline float Distance3D(const CVector& a, const CVector& b) { return (a - b).Magnitude(); }
inline float Distance2D(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}
// Negative when b lies inside the circle of radius r about a (x and y only).
inline float Distance2DSquaredMinusRadiusSquared(const CVector& a, const CVector& b, float r) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy - r * r;
}
inline float DistanceSquaredMinusRadiusSquared(const CVector& a, const CVector& b, float r) {
  return DistanceSquared(a, b) - r * r;
}

// a / sqrt(|b|); a zero root gives the largest float with the sign of a
// (a of 0 counts as positive).
float DivideBySqrt(float a, float b);

// (v.x, v.y, 0) quick-normalised and scaled to the given length.
CVector ScaledHorizontalDirection(const CVector& v, float length);
// (cos e cos a, cos e sin a, sin e).
CVector DirectionFromAngles(float elevation, float azimuth);
// Turns dir about z by -yaw, then tilts it by pitch towards up; unit result.
CVector RotateDirectionYawPitch(const CVector& dir, float yaw, float pitch);
