#include <gtest/gtest.h>

#include "engine/dx9/effect/ni_d3dx_effect_parser.h"
#include "tests/support/engine_libraries.h"
#include "tests/support/engine_scope.h"

namespace {

class EngineLibraries : public EngineTest {};

// The one start call starts the effect library with the others, and the
// engine's shutdown stops it.
TEST_F(EngineLibraries, TheEffectLibraryStartsAndStopsWithTheEngine) {
  uint32_t property = 0;
  EXPECT_TRUE(NiD3DXEffectParser::GetObjectProperty("Diffuse", property));
  EXPECT_EQ(property, 6u);
  NiShutdown();
  EXPECT_FALSE(NiD3DXEffectParser::GetObjectProperty("Diffuse", property));
  NiInit(nullptr);
  EXPECT_TRUE(NiD3DXEffectParser::GetObjectProperty("Diffuse", property));
}

}  // namespace
