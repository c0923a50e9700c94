#pragma once
// The one door to the XML library: a document, a stack of entered
// elements, attributes, and the text form of every property value (base64
// for raw data). Scene files read and write through it alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_geometry_data.h"
#include "engine/core/ni_matrix3.h"
#include "engine/core/ni_point3.h"
#include "engine/core/ni_quaternion.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_renderer.h"

class TiXmlDocument;
class TiXmlElement;

class NiXmlCursor {
 public:
  // Elements deeper than this are refused before parsing: the library's
  // parser recurses once per level.
  static constexpr uint32_t MAX_DEPTH = 256;
  // A file larger than this is refused before it is read.
  static constexpr uint32_t MAX_FILE_SIZE = 64u << 20;

  NiXmlCursor() = default;
  ~NiXmlCursor() { Close(); }
  NiXmlCursor(const NiXmlCursor&) = delete;
  NiXmlCursor& operator=(const NiXmlCursor&) = delete;

  // A fresh empty document that loads from and saves to the data name.
  void Create(const char* fileName);
  void Close();
  bool IsOpen() const { return m_pkDocument != nullptr; }
  // The document's file under the data root, parsed.
  bool Load();
  // The document's text from memory; the file name stays.
  bool Parse(const char* text, size_t length);
  // Any document parsed from text of the given length, deep nesting refused
  // first (`what` names it in the log line). False when refused or not XML.
  static bool ParseDocument(TiXmlDocument& document, const char* text, size_t length,
                            const char* what);
  // The printed document replaces its file whole.
  bool Save();
  // The document as it would be saved.
  bool Print(std::vector<char>& text) const;
  bool AddDeclaration();

  bool BeginElement(const char* name);
  bool EndElement();
  TiXmlElement* EnterChildElement(const char* name);
  TiXmlElement* EnterRootElement(const char* name);
  TiXmlElement* EnterFirstChildElement();
  TiXmlElement* NextSiblingElement();
  TiXmlElement* GetCurrentElement() const;
  const char* GetElementName() const;
  const char* GetAttribute(const char* name) const;
  uint32_t GetAttributeCount() const;
  bool HasNoChildren() const;
  bool SetAttribute(const char* name, const char* text);
  bool SetAttribute(const char* name, int value);
  uint32_t GetDepth() const { return uint32_t(m_kStack.size()); }

  // Value writers: one text node (three ROW elements for a matrix).
  bool WriteValue(float value);
  bool WriteValue(bool value);
  bool WriteValue(int32_t value);
  bool WriteValue(uint32_t value);
  bool WriteValue(int16_t value);
  bool WriteValue(uint16_t value);
  bool WriteValue(const char* text);
  bool WriteValue(const NiPoint2& value);
  bool WriteValue(const NiPoint3& value);
  bool WriteValue(const NiQuaternion& value);
  bool WriteValue(const NiMatrix3& value);
  bool WriteValue(const NiColor& value);
  bool WriteValue(const NiColorA& value);
  bool WriteBinary(const void* data, uint32_t size);

  // Value readers: false when the text does not match; the value is
  // written only on success.
  bool ReadValue(float& value) const;
  bool ReadValue(bool& value) const;
  bool ReadValue(int32_t& value) const;
  bool ReadValue(uint32_t& value) const;
  bool ReadValue(int16_t& value) const;
  bool ReadValue(uint16_t& value) const;
  // Never fails: no text gives the null string.
  bool ReadValue(NiFixedString& value) const;
  bool ReadValue(NiPoint2& value) const;
  bool ReadValue(NiPoint3& value) const;
  bool ReadValue(NiQuaternion& value) const;
  bool ReadValue(NiMatrix3& value) const;
  bool ReadValue(NiColor& value) const;
  bool ReadValue(NiColorA& value) const;
  // `data` is allocated with the engine allocator (as many bytes as the
  // text has characters) whatever the outcome; the caller frees it.
  bool ReadBinary(uint8_t*& data, uint32_t& size) const;
  // The element's text, or null.
  const char* GetText() const;

  // The text form of raw data: the standard alphabet, no padding, the last
  // one or two bytes right-aligned in their group. `limit` (when not 0)
  // caps the bytes encoded. The result is NUL-terminated and freed by the
  // caller with NiMemFree.
  static char* EncodeBase64(const uint8_t* data, uint32_t size, uint32_t limit,
                            uint32_t& textLength);
  // Into `out` (at least `length` bytes); `size` counts the bytes written,
  // also on failure, when the first byte is set to 0.
  static bool DecodeBase64(const char* text, uint32_t length, uint8_t* out, uint32_t& size);

 private:
  bool AppendText(const char* text);

  TiXmlDocument* m_pkDocument = nullptr;
  std::vector<TiXmlElement*> m_kStack;
};
