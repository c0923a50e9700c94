#pragma once
// Test programs that load animation objects or draw through the game's
// renderer start the engine the way the game does: its libraries registered
// once before the first NiInit, which then starts them.
#include <gtest/gtest.h>

#include "engine/app/ni_application.h"

class EngineLibrariesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { NiRegisterEngineLibraries(); }
};

inline ::testing::Environment* const kEngineLibrariesEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineLibrariesEnvironment);
