/*
 * Each test gets a unique folder under /tmp, held in root_, and the file helpers resolve their
 * relative paths against it. A derived fixture that overrides SetUp or TearDown must call these,
 * SetUp first and TearDown last, since the folder is deleted here.
 */
#pragma once
// A fresh temporary data root for one test, with the log muted and cleared;
// everything is put back when the test ends.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/paths_control.h"
#include "platform/log.h"
#include "platform/paths.h"

class TempDataRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zgame_test_XXXXXX";
    // mkdtemp overwrites the six X's in place, so the template must be a writable array. On
    // failure the assertion leaves SetUp before root_ is set.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    plat::SetLogMuted(true);
    plat::ClearLog();
  }
  void TearDown() override {
    plat::SetDataRoot("");
    plat::ClearLog();
    plat::SetLogMuted(false);
    std::error_code ec;
    // The error_code overload keeps a failed deletion from throwing out of the teardown.
    std::filesystem::remove_all(root_, ec);
  }

  // Writes `bytes` to a path relative to the root, creating its folders.
  void Put(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file reads as an empty string; Exists tells the two apart.
  std::string Get(const std::string& rel) const {
    std::ifstream in(std::filesystem::path(root_) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& rel) const {
    return std::filesystem::exists(std::filesystem::path(root_) / rel);
  }
  // Counts direct entries, subfolders included, without descending; a missing folder throws.
  size_t FileCountIn(const std::string& rel) const {
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(root_) / rel)) {
      (void)e;
      ++n;
    }
    return n;
  }
  bool LogMentions(const std::string& text) const {
    for (const std::string& line : plat::RecentLogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::string root_;
};
