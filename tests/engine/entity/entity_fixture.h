#pragma once
// The engine started with the entity library, and a reporter that keeps
// what it hears.
#include <string>
#include <vector>

#include "engine/entity/ni_entity_library.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"

class EntityTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NiEntityLibraryInit();
  }
  void TearDown() override {
    // The engine's shutdown would stop it too, once the library is in its
    // table; stopping it here keeps each test alone either way.
    NiEntityLibraryShutdown();
    EngineTest::TearDown();
  }
};

struct KeptErrors : NiEntityErrorReporter {
  struct Report {
    std::string message, description, entity, property;
  };
  std::vector<Report> reports;
  void ReportError(const NiFixedString& message, const NiFixedString& description,
                   const NiFixedString& entity, const NiFixedString& property) override {
    auto text = [](const NiFixedString& s) { return std::string(s.c_str() ? s.c_str() : ""); };
    reports.push_back({text(message), text(description), text(entity), text(property)});
  }
};

// An interface held for a test's length.
template <typename T>
using Held = NiInterfacePtr<T>;
