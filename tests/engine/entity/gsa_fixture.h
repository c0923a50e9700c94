/*
 * Gives each test a temporary folder as its data root and removes it afterwards, while Put and Get
 * write and read whole files below it as raw bytes.
 */
#pragma once
// A data root of its own for files the test writes and reads.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths_control.h"
#include "tests/engine/entity/entity_fixture.h"

class DataRootTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/zgame_gsa_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    std::filesystem::create_directories(std::filesystem::path(root_) / "scenes");
  }
  void TearDown() override {
    // The root is reset before the folder it points to disappears.
    plat::SetDataRoot("");
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing.
    std::filesystem::remove_all(root_, ec);
    EntityTest::TearDown();
  }
  void Put(const std::string& rel, const std::string& text) {
    std::ofstream(std::filesystem::path(root_) / rel, std::ios::binary) << text;
  }
  std::string Get(const std::string& rel) {
    std::ifstream in(std::filesystem::path(root_) / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string root_;
};
