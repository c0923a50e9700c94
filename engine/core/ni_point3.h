#pragma once
// The engine's 3D point and vector, and the batch operations over arrays of
// them (normals, skinned positions).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

struct NiValueReader;
struct NiValueWriter;

class NiPoint3 {
 public:
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr NiPoint3() = default;
  constexpr NiPoint3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  constexpr bool operator==(const NiPoint3& b) const { return x == b.x && y == b.y && z == b.z; }
  constexpr bool operator!=(const NiPoint3& b) const { return !(*this == b); }

  constexpr NiPoint3 operator+(const NiPoint3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr NiPoint3 operator-(const NiPoint3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr NiPoint3 operator-() const { return {-x, -y, -z}; }
  constexpr NiPoint3 operator*(float s) const { return {x * s, y * s, z * s}; }
  NiPoint3& operator+=(const NiPoint3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  NiPoint3& operator-=(const NiPoint3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  NiPoint3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }

  constexpr float Dot(const NiPoint3& b) const { return x * b.x + y * b.y + z * b.z; }
  constexpr NiPoint3 Cross(const NiPoint3& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(SqrLength()); }

  static void Cross(const NiPoint3& a, const NiPoint3& b, NiPoint3& result) { result = a.Cross(b); }
  // Divides by the table square root of the squared length; zero stays zero.
  static void UnitizeFast(NiPoint3& vector);

  // normalise(a x b), or the zero vector when |a x b| <= 1e-6.
  static NiPoint3 UnitCross(const NiPoint3& a, const NiPoint3& b);

  // Normalises `count` vectors lying `stride` bytes apart, taking each length
  // from the square-root table (lengths good to about 0.4%); zero vectors stay
  // zero.
  static void UnitizeVectors(void* vectors, size_t count, size_t stride);
  static void UnitizeVectorsFast(void* vectors, size_t count, size_t stride) {
    UnitizeVectors(vectors, count, stride);
  }
  // destination[i] += factor * source[i] over `count` packed vectors.
  static void AddScaledVectors(NiPoint3* destination, float factor, const NiPoint3* source,
                               size_t count);
  static void AddScaledArray(NiPoint3* destination, float factor, const NiPoint3* source,
                             size_t count) {
    AddScaledVectors(destination, factor, source, count);
  }

  // The table is made by the main library's start-up and dropped at its
  // shutdown; without it the normalisation uses a private copy of the same
  // entries.
  static bool InitSqrtTable();
  static void ShutdownSqrtTable();
  static const uint32_t* SqrtTable();

  // Three f32. A short read leaves the point unchanged and gives false.
  bool LoadBinary(const NiValueReader& reader);
  bool SaveBinary(const NiValueWriter& writer) const;
  // "%s = (%g,%g,%g)"
  std::string Describe(const char* label) const;
};

constexpr NiPoint3 operator*(float s, const NiPoint3& v) { return v * s; }
