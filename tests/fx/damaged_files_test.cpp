/*
 * Damages valid effect files at random, loads them and runs whatever effects result, to show that
 * bad input neither stops the program nor leaks pooled elements. Each round starts again from
 * undamaged copies, so damage does not build up. The fixed seed makes every run repeat the same
 * edits.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"
#include "tests/fx/fx_fixture.h"

namespace {

using DamagedFilesTest = FxTest;

// The demo's three files with bytes overwritten, lines dropped and numbers
// blown up: whatever loads is created, stepped and killed, and every pool
// comes back whole.
TEST_F(DamagedFilesTest, DamagedFilesLoadWhatTheyCanAndRunIt) {
  const tools::FxFiles clean = tools::WriteEffectFiles(tools::DemoEffects());
  CRandomGenerator random(7);
  const auto pick = [&](size_t n) { return static_cast<size_t>(random.NextFloat() * n); };
  plat::SetLogMuted(true);
  int ran = 0;
  for (int round = 0; round < 300; ++round) {
    std::string texts[3] = {clean.counts, clean.store, clean.effects};
    // Rounds divisible by three damage the counts. Of the others, odd rounds damage the store and
    // even ones the effects, so six rounds visit each text twice.
    std::string& text = texts[round % 3 == 0 ? 0 : 2 - (round % 2)];
    for (int edit = 0; edit < 1 + round % 4; ++edit) {
      const size_t at = pick(text.size());
      switch (pick(4)) {
        case 0:
          text[at] = static_cast<char>(pick(256));
          break;
        case 1:
          // On the last line find may give npos, and the huge length then erases up to the end of
          // the text.
          text.erase(at, text.find('\n', at) - at);
          break;
        case 2:
          text.insert(at, "99999");
          break;
        default:
          text.insert(at, "-");
          break;
      }
    }
    LoadTexts(texts[0], texts[1], texts[2]);
    TestProxy proxies[8];
    for (EffectId id = 0; id < g_effectDefinitionManager.Count() && id < 8; ++id) {
      g_effectManager.CreateEffect(&id, &proxies[id], 0);
      proxies[id].SetPosition(CVector(0.0f, 4.0f, 0.0f));
    }
    if (g_effectManager.HandleCount() > 0) ++ran;
    Steps(12);
    g_effectManager.Render(0);
    g_effectManager.KillAll();
    EXPECT_EQ(LiveParticleCount(), 0) << round;
    for (int kind = 0; kind < kFxElementKindCount; ++kind)
      ASSERT_EQ(g_effectElementStore.UsedCount(kind), 0) << "round " << round << " kind " << kind;
  }
  plat::SetLogMuted(false);
  EXPECT_GT(ran, 100) << "most damaged files still run some effect";
}

}  // namespace
