#pragma once
// Writes level files: one keyword line per entry, CR LF line ends.
#include <string>
#include <string_view>

class LevelFileWriter {
 public:
  void Comment(std::string_view text) { m_text += "# " + std::string(text) + "\r\n"; }
  void Line(std::string_view keyword, std::string_view argument) {
    m_text += std::string(keyword) + " " + std::string(argument) + "\r\n";
  }
  void Exit() { m_text += "EXIT\r\n"; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
};
