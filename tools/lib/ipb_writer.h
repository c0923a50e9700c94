#pragma once
// Writes item placement (IPB) files: a 19-byte header, the section count and
// tagged sections of counted records, little-endian.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IpbInstance {
  int32_t modelIndex = 0;
  float area = 0.0f;
  float x = 0, y = 0, z = 0;
  float qx = 0, qy = 0, qz = 0, qw = 1;
  float creation = 0.0f;
  uint32_t collectibleId = 0;
};

struct IpbTrigger {
  std::string name;
  uint32_t value = 0;
  float position[3] = {0, 0, 0};
  float second[3] = {0, 0, 0};
  float heading = 0, value2 = 0, flag1 = 0, flag2 = 0;
  uint32_t three[3] = {0, 0, 0};
  uint32_t five[5] = {0, 0, 0, 0, 0};
};

class IpbWriter {
 public:
  // Opens a section with its tag and a record count patched by EndSection.
  void BeginSection(std::string_view tag);
  void EndSection();
  // A section with a tag and nothing else (tags the reader does not know).
  void BareSection(std::string_view tag);

  void Instance(const IpbInstance& r);
  void SpecialInstance(const IpbInstance& r, uint32_t c1, uint32_t c2);
  void Projectile(int32_t modelIndex, float x, float y, float z);
  void Occlusion(const uint32_t (&position)[3], const uint32_t (&volume)[4]);
  void Perimeter(std::string_view name, uint32_t a, float b, float c,
                 const std::vector<float>& values);
  void Trigger(const IpbTrigger& t);
  void Prop(std::string_view name);
  void Rail(std::string_view name, uint32_t value, const std::vector<float>& xyz);
  // A point: name, value, two vectors, then value 1, names 2-4, value 2,
  // five values, names 5 and 6.
  void PointRecord(std::string_view name, uint32_t value, const float (&position)[3]);
  // A path of `points` path points, each nine words.
  void Path(std::string_view name, uint32_t a, uint32_t b, uint32_t points);
  // A POI list of `pois` records: four names, a value, two vectors, 14 values.
  void PoiList(std::string_view name, uint32_t value, uint32_t pois);

  // Counts a record written field by field with the calls below.
  void RecordDone() { ++m_records; }

  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Name(std::string_view s);  // one length byte, then the characters (cut to 255)

  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint8_t> m_body;
  uint32_t m_sections = 0;
  size_t m_countAt = 0;
  uint32_t m_records = 0;
  bool m_open = false;
};
