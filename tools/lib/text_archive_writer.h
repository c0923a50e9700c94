#pragma once
// Builds text archives for fixtures and the demo data: named values one per
// line, blocks as name / "BEGIN" / lines / "END" with tab indents.
#include <cstdint>
#include <string>

class TextArchiveWriter {
 public:
  TextArchiveWriter& Line(const std::string& text);  // indent + text + "\n"
  TextArchiveWriter& Int(const std::string& key, int32_t value);
  TextArchiveWriter& Unsigned(const std::string& key, uint32_t value);
  TextArchiveWriter& Float(const std::string& key, float value);
  TextArchiveWriter& Bool(const std::string& key, bool value);
  TextArchiveWriter& String(const std::string& key, const std::string& value);
  TextArchiveWriter& Floats3(const std::string& key, float a, float b, float c);
  TextArchiveWriter& Ints(const std::string& key, const int32_t* values, int count);
  // The key line, then three axis lines and a position line one tab deeper.
  TextArchiveWriter& Matrix(const std::string& key, const float right[3], const float forward[3],
                            const float up[3], const float position[3]);
  TextArchiveWriter& BeginBlock(const std::string& name);
  TextArchiveWriter& EndBlock();

  const std::string& Text() const { return text_; }
  // Writes the text to a file path (not a data name), replacing it whole.
  bool WriteTo(const std::string& path) const;

 private:
  std::string text_;
  int depth_ = 0;
};
