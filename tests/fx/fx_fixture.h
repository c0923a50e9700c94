#pragma once
// Loads effects written by the project's own writer into the effect system,
// with every store, pool and the game clock fresh, and steps them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/text_archive.h"
#include "camera/camera_manager.h"
#include "fx/effect_definition.h"
#include "fx/effect_element_store.h"
#include "fx/effect_manager.h"
#include "fx/effect_proxy.h"
#include "fx/effect_system.h"
#include "fx/interpolator.h"
#include "fx/particle_system.h"
#include "render/im3d.h"
#include "tools/lib/fx_files_writer.h"

// Counts operator new calls of this program while armed (not under
// AddressSanitizer, which keeps its own).
extern bool g_countAllocations;
extern uint64_t g_testAllocations;

class TestProxy : public EffectProxySetLocation {
 public:
  int bound = 0;
  int unbound = 0;
  void OnBound() override { ++bound; }
  void OnUnbound() override { ++unbound; }
};

class FxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFrameTimer::m_gameTimeMs = 100000;
    TheCamera.Frame().position = CVector();
  }
  void TearDown() override {
    g_effectManager.KillAll();
    g_effectDefinitionManager.Clear();
    // The draws' pooled engine shapes go with the test that made them, so
    // a later test's count of engine objects starts from none.
    RwIm3DShutdown();
  }

  // Reads the three files from text; false when any read fails.
  static bool LoadTexts(const std::string& counts, const std::string& store,
                        const std::string& effects) {
    g_effectManager.KillAll();
    g_effectManager.Reset();
    g_effectDefinitionManager.Clear();
    g_effectElementStore.Reset();
    g_particlePool.Reset();
    TextFileArchive countArchive(counts.data(), static_cast<uint32_t>(counts.size()));
    DefinitionCountLoader loader;
    if (!countArchive.LoadObject(&loader, "DEFINITIONS_COUNTS")) return false;
    if (!g_effectDefinitionStore.SetCounts(loader.counts)) return false;
    TextFileArchive storeArchive(store.data(), static_cast<uint32_t>(store.size()));
    if (!g_interpolatorStore.LoadArchive(storeArchive)) return false;
    TextFileArchive fx(effects.data(), static_cast<uint32_t>(effects.size()));
    const bool ok = g_effectDefinitionManager.LoadArchive(fx);
    g_effectSystem.Initialise();
    return ok;
  }
  static bool Load(const std::vector<tools::FxEffect>& effects) {
    const tools::FxFiles files = tools::WriteEffectFiles(effects);
    return LoadTexts(files.counts, files.store, files.effects);
  }

  // One frame of `ms` game time, then the manager's update.
  static void Frame(uint32_t ms) {
    CFrameTimer::m_gameTimeMs += ms;
    g_effectManager.Update();
  }
  // Steps the manager once a frame, `n` frames of 34 ms (each a little over
  // a step, so fewer than 48 of them never make a double step).
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Frame(34);
  }

  static EffectInstance* Running(const EffectProxy& proxy) {
    return proxy.GetHandle() ? proxy.GetHandle()->instance : nullptr;
  }
  static ParticleSystemInstance* System(const EffectProxy& proxy, int position = 0) {
    EffectInstance* instance = Running(proxy);
    return instance
               ? static_cast<ParticleSystemInstance*>(instance->PrimitiveForListPosition(position))
               : nullptr;
  }

  // An effect of one particle system emitting `rate` a second along +z.
  static tools::FxEffect Simple(const char* name, float rate, float duration = 10.0f) {
    tools::FxEffect e;
    e.name = name;
    tools::FxParticleSystem ps;
    ps.duration = duration;
    ps.rate = tools::FxValue::Const(rate);
    ps.velocity = tools::FxValue::Const(3.0f);
    e.systems.push_back(ps);
    return e;
  }
};
