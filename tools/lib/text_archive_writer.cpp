/*
 * Accumulates an indented text archive in one string. The value methods format their value and
 * hand it to Line, which applies the current depth, so BeginBlock, EndBlock and Matrix shape the
 * layout by changing that depth around their own lines. Each BeginBlock needs its EndBlock before
 * Text or WriteTo gives a complete archive.
 */
#include "platform/disk_file.h"
#include "tools/lib/text_archive_writer.h"

#include <cstdio>

#include "platform/paths.h"

namespace {
std::string Format(const char* format, double a, double b, double c) {
  // Callers pass floats, whose longest %f text is 47 characters, so three of them with separators
  // fit.
  char buf[512];
  snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}
}  // namespace

TextArchiveWriter& TextArchiveWriter::Line(const std::string& text) {
  text_.append(static_cast<size_t>(depth_), '\t');
  text_ += text;
  text_ += '\n';
  return *this;
}

TextArchiveWriter& TextArchiveWriter::Int(const std::string& key, int32_t value) {
  return Line(key + " " + std::to_string(value));
}

TextArchiveWriter& TextArchiveWriter::Unsigned(const std::string& key, uint32_t value) {
  return Line(key + " " + std::to_string(value));
}

TextArchiveWriter& TextArchiveWriter::Float(const std::string& key, float value) {
  char buf[512];
  snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
  return Line(key + " " + buf);
}

TextArchiveWriter& TextArchiveWriter::Bool(const std::string& key, bool value) {
  return Line(key + (value ? " TRUE" : " FALSE"));
}

TextArchiveWriter& TextArchiveWriter::String(const std::string& key, const std::string& value) {
  return Line(key + " \"" + value + "\"");
}

TextArchiveWriter& TextArchiveWriter::Floats3(const std::string& key, float a, float b, float c) {
  return Line(key + " " + Format("%f, %f, %f", a, b, c));
}

TextArchiveWriter& TextArchiveWriter::Ints(const std::string& key, const int32_t* values,
                                           int count) {
  std::string text = key + " ";
  for (int i = 0; i < count; ++i) {
    // The separator goes between values only: 1, 2 and 3 give "key 1, 2, 3".
    if (i > 0) text += ", ";
    text += std::to_string(values[i]);
  }
  return Line(text);
}

TextArchiveWriter& TextArchiveWriter::Matrix(const std::string& key, const float right[3],
                                             const float forward[3], const float up[3],
                                             const float position[3]) {
  Line(key);
  ++depth_;
  // Axis lines end in a comma and the position line does not, so the twelve numbers form one
  // comma-separated list.
  for (const float* axis : {right, forward, up})
    Line(Format("%f, %f, %f,", axis[0], axis[1], axis[2]));
  Line(Format("%f, %f, %f", position[0], position[1], position[2]));
  --depth_;
  return *this;
}

TextArchiveWriter& TextArchiveWriter::BeginBlock(const std::string& name) {
  Line(name);
  ++depth_;
  // BEGIN sits one tab below the name and the contents two tabs below it.
  Line("BEGIN");
  ++depth_;
  return *this;
}

TextArchiveWriter& TextArchiveWriter::EndBlock() {
  // The first step back lines END up with BEGIN, the second returns to the name's level. The
  // guards stop a surplus EndBlock from making the depth negative, which Line would cast to a huge
  // tab count.
  if (depth_ > 0) --depth_;
  Line("END");
  if (depth_ > 0) --depth_;
  return *this;
}

bool TextArchiveWriter::WriteTo(const std::string& path) const {
  return plat::WriteFileAtomic(path, text_.data(), text_.size());
}
