#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/core/preferences.h"
#include "engine/core/ni_init.h"
#include "hud/hud_kinds.h"
#include "hud/hud_radar.h"
#include "peds/ped.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "render/world_markers.h"
#include "tests/hud/hud_fixture.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "world/entities/pools.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_state.h"

namespace {

// The radar over a HUD dictionary holding the arrow, the ring, the north
// marker and the mission icon, with one pair of orange tiles (168 and 169)
// loaded, its disc 50 pixels across at (100, 400).
class RadarDrawTest : public hudfixture::HudTest {
 protected:
  void BeforeInitialise() override {
    ASSERT_TRUE(WriteTextureDictionary("TXD/HUDElems.NFT", {{"radar_centre", 8, 8},
                                                            {"HUD_circleoutline", 8, 8},
                                                            {"radar_north", 8, 8},
                                                            {"MI_mission", 8, 8}}));
  }
  void SetUp() override {
    hudfixture::HudTest::SetUp();
    radar = HUDManager::Get<HUDRadar>(kHudRadar);
    ASSERT_NE(radar, nullptr);
    DictionaryTextureSpec a{"radar168", 8, 8}, b{"radar169", 8, 8};
    a.colour = b.colour = 0xFF7800FF;
    const std::vector<uint8_t> tiles = BuildTextureDictionaryBytes({a, b});
    ASSERT_FALSE(tiles.empty());
    const int slot = CTxdStore::FindOrAddSlot("EXTradar169");
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, tiles.data(), uint32_t(tiles.size())));
    radar->CreateTileTables();
    RadarAreaBoxes()[0].type = kAreaOutdoor;
    radar->radarRect = {50.0f, 350.0f, 100.0f, 100.0f};
    radar->radarCentre = {100.0f, 400.0f};
    radar->radius = 50.0f;
    radar->iconSize = 16;
    // Tile 168 is column 8 of row 8: x -160..-80, y 80..160.
    radar->tracked = CVector(-120.0f, 120.0f, 1.0f);
    radar->currentRange = 40.0f;
  }

  HUDRadar* radar = nullptr;
};

TEST_F(RadarDrawTest, ClippingToTheDisc) {
  const float covering[8] = {-2, -2, 2, -2, 2, 2, -2, 2};
  const float inside[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  const float outside[8] = {1.1f, 1.1f, 2, 1.1f, 2, 2, 1.1f, 2};
  float out[2 * HUDRadar::kMaxDiscVertices];
  EXPECT_EQ(HUDRadar::ClipToDisc(covering, 4, out), HUDRadar::kDiscSides);
  for (int i = 0; i < HUDRadar::kDiscSides; ++i)
    EXPECT_NEAR(std::hypot(out[2 * i], out[2 * i + 1]), 1.0f, 1e-4f) << i;
  EXPECT_EQ(HUDRadar::ClipToDisc(inside, 4, out), 4);
  EXPECT_FLOAT_EQ(out[0], -0.5f);
  EXPECT_EQ(HUDRadar::ClipToDisc(outside, 4, out), 0);
}

// Clipping to the disc one edge at a time, every edge in turn: what the
// radar's clip must give, bit for bit, whichever edges it passes over.
int PlainClipToDisc(const float* in, int n, float* out) {
  constexpr int kSides = HUDRadar::kDiscSides, kRoom = HUDRadar::kMaxDiscVertices;
  float a[2 * kRoom], b[2 * kRoom];
  std::copy(in, in + 2 * n, a);
  float* from = a;
  float* to = b;
  for (int k = 0; k < kSides && n > 0; ++k) {
    const float angleK = float(k) * 2.0f * 3.14159265f / float(kSides);
    const float angleJ = float(k + 1 < kSides ? k + 1 : 0) * 2.0f * 3.14159265f / float(kSides);
    const float ax = std::cos(angleK), ay = std::sin(angleK);
    const float ex = std::cos(angleJ) - ax, ey = std::sin(angleJ) - ay;
    float sides[kRoom];
    for (int i = 0; i < n; ++i) sides[i] = ex * (from[2 * i + 1] - ay) - ey * (from[2 * i] - ax);
    int m = 0;
    for (int i = 0; i < n && m + 2 <= kRoom; ++i) {
      const int next = i + 1 < n ? i + 1 : 0;
      const float sp = sides[i], sq = sides[next];
      if (sp >= 0.0f) {
        to[2 * m] = from[2 * i];
        to[2 * m + 1] = from[2 * i + 1];
        ++m;
      }
      if ((sp > 0.0f && sq < 0.0f) || (sp < 0.0f && sq > 0.0f)) {
        const float t = sp / (sp - sq);
        to[2 * m] = from[2 * i] + (from[2 * next] - from[2 * i]) * t;
        to[2 * m + 1] = from[2 * i + 1] + (from[2 * next + 1] - from[2 * i + 1]) * t;
        ++m;
      }
    }
    n = m;
    std::swap(from, to);
  }
  std::copy(from, from + 2 * n, out);
  return n;
}

TEST_F(RadarDrawTest, ClippingToTheDiscGivesThePlainClipsPointsBitForBit) {
  // Squares and turned quads of every size, over the disc, across its rim,
  // just inside and just outside it, and points on it.
  std::vector<std::array<float, 8>> quads = {
      {-2, -2, 2, -2, 2, 2, -2, 2},
      {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f},
      {0.2f, 0.2f, 1.5f, 0.2f, 1.5f, 1.5f, 0.2f, 1.5f},
      {0.99f, -0.1f, 1.2f, -0.1f, 1.2f, 0.1f, 0.99f, 0.1f},
      {1, 0, 1.5f, 0, 1.5f, 0.5f, 1, 0.5f},
      {-0.7f, -0.7f, 0.7f, -0.7f, 0.7f, 0.7f, -0.7f, 0.7f},
      {std::nanf(""), 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.5f},
  };
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  for (int i = 0; i < 400; ++i) {
    const float cx = next() * 3.0f - 1.5f, cy = next() * 3.0f - 1.5f;
    const float half = 0.05f + next() * 1.5f, turn = next() * 6.2831855f;
    std::array<float, 8> q{};
    for (int k = 0; k < 4; ++k) {
      const float a = turn + float(k) * 1.5707964f;
      q[2 * k] = cx + half * std::cos(a);
      q[2 * k + 1] = cy + half * std::sin(a);
    }
    quads.push_back(q);
  }
  // Each quad twice running (the second kept from the first), then all of
  // them again long after (kept no more), then the first few anew.
  std::vector<size_t> order;
  for (size_t i = 0; i < quads.size(); ++i) order.insert(order.end(), {i, i});
  for (size_t i = 0; i < quads.size(); ++i) order.push_back(i);
  for (size_t i = 0; i < 12; ++i) order.insert(order.end(), {i, quads.size() - 1 - i});
  for (const size_t i : order) {
    float got[2 * HUDRadar::kMaxDiscVertices], want[2 * HUDRadar::kMaxDiscVertices];
    const int n = HUDRadar::ClipToDisc(quads[i].data(), 4, got);
    ASSERT_EQ(n, PlainClipToDisc(quads[i].data(), 4, want)) << "quad " << i;
    for (int k = 0; k < 2 * n; ++k) {
      uint32_t g = 0, w = 0;
      std::memcpy(&g, &got[k], 4);
      std::memcpy(&w, &want[k], 4);
      ASSERT_EQ(g, w) << "quad " << i << " value " << k;
    }
  }
  // A triangle that begins as a kept quad does is not that quad.
  float got[2 * HUDRadar::kMaxDiscVertices], want[2 * HUDRadar::kMaxDiscVertices];
  HUDRadar::ClipToDisc(quads[2].data(), 4, got);
  EXPECT_EQ(HUDRadar::ClipToDisc(quads[2].data(), 3, got),
            PlainClipToDisc(quads[2].data(), 3, want));
  EXPECT_EQ(std::memcmp(got, want, sizeof(float) * 2 * 3), 0);
}

// Sutherland-Hodgman against the square -1..1, one edge after another: what
// the radar's square clip must give, bit for bit, kept or not.
int PlainClipToSquare(const float in[8], float* out) {
  float a[2 * HUDRadar::kMaxClipVertices], b[2 * HUDRadar::kMaxClipVertices];
  std::copy(in, in + 8, a);
  const auto edge = [](const float* from, int n, float* to, int axis, float sign) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const float* p = from + 2 * i;
      const float* q = from + 2 * ((i + 1) % n);
      const float dp = 1.0f - sign * p[axis], dq = 1.0f - sign * q[axis];
      if (dp >= 0.0f) {
        to[2 * m] = p[0];
        to[2 * m + 1] = p[1];
        ++m;
      }
      if ((dp >= 0.0f) != (dq >= 0.0f)) {
        const float t = dp / (dp - dq);
        to[2 * m] = p[0] + (q[0] - p[0]) * t;
        to[2 * m + 1] = p[1] + (q[1] - p[1]) * t;
        ++m;
      }
    }
    return m;
  };
  int n = edge(a, 4, b, 0, 1.0f);
  n = edge(b, n, a, 0, -1.0f);
  n = edge(a, n, b, 1, 1.0f);
  return edge(b, n, out, 1, -1.0f);
}

TEST(RadarSquareClipTest, ClippingToTheSquareGivesThePlainClipsPointsBitForBit) {
  std::vector<std::array<float, 8>> quads = {
      {-2, -2, 2, -2, 2, 2, -2, 2},
      {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f},
      {0.2f, 0.2f, 1.5f, 0.2f, 1.5f, 1.5f, 0.2f, 1.5f},
      {1, 0, 1.5f, 0, 1.5f, 0.5f, 1, 0.5f},
      {3, 3, 4, 3, 4, 4, 3, 4},
  };
  uint32_t seed = 777;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  for (int i = 0; i < 300; ++i) {
    const float cx = next() * 4.0f - 2.0f, cy = next() * 4.0f - 2.0f;
    const float half = 0.05f + next() * 1.5f, turn = next() * 6.2831855f;
    std::array<float, 8> q{};
    for (int k = 0; k < 4; ++k) {
      const float a = turn + float(k) * 1.5707964f;
      q[2 * k] = cx + half * std::cos(a);
      q[2 * k + 1] = cy + half * std::sin(a);
    }
    quads.push_back(q);
  }
  // Each quad twice running (the second kept from the first), all of them
  // again long after (kept no more), then pairs from both ends in turn.
  std::vector<size_t> order;
  for (size_t i = 0; i < quads.size(); ++i) order.insert(order.end(), {i, i});
  for (size_t i = 0; i < quads.size(); ++i) order.push_back(i);
  for (size_t i = 0; i < 12; ++i) order.insert(order.end(), {i, quads.size() - 1 - i, i});
  for (const size_t i : order) {
    float got[2 * HUDRadar::kMaxClipVertices], want[2 * HUDRadar::kMaxClipVertices];
    const int n = HUDRadar::ClipToSquare(quads[i].data(), got);
    ASSERT_EQ(n, PlainClipToSquare(quads[i].data(), want)) << "quad " << i;
    EXPECT_EQ(std::memcmp(got, want, sizeof(float) * 2 * size_t(n)), 0) << "quad " << i;
  }
  // A quad inside the square one bit of its last corner away from a kept
  // one is clipped anew.
  std::array<float, 8> moved = quads[1];
  float got[2 * HUDRadar::kMaxClipVertices], want[2 * HUDRadar::kMaxClipVertices];
  HUDRadar::ClipToSquare(quads[1].data(), got);
  moved[7] = std::nextafter(moved[7], 0.0f);
  const int n = HUDRadar::ClipToSquare(moved.data(), got);
  ASSERT_EQ(n, PlainClipToSquare(moved.data(), want));
  EXPECT_EQ(std::memcmp(got, want, sizeof(float) * 2 * size_t(n)), 0);
}

// Tile picture names are written as printf's "%02d" writes them, cut at the
// buffer as it cuts them.
TEST(RadarTileNameTest, NamesMatchPrintfsTwoDigitForm) {
  const struct {
    const char* prefix;
    int32_t index;
  } cases[] = {{"radar", 0},
               {"radar", 7},
               {"winradar", 10},
               {"1stradar", 99},
               {"3rdradar", 168},
               {"radar", 123456789},
               {"radar", -3},
               {"a_prefix_long_enough_to_fill_it", 4321},
               {"", 5}};
  for (const auto& c : cases) {
    char want[32], got[32];
    std::snprintf(want, sizeof want, "%s%02d", c.prefix, int(c.index));
    HUDRadar::TileTextureName(c.prefix, c.index, got);
    EXPECT_STREQ(got, want) << c.prefix << " " << c.index;
  }
}

TEST_F(RadarDrawTest, ATileUnderTheWholeDiscFillsItWithItsMiddle) {
  radar->viewCentre = {-120.0f, 120.0f};
  radar->currentRange = 36.0f;
  float screen[2 * HUDRadar::kMaxDiscVertices], uv[2 * HUDRadar::kMaxDiscVertices];
  const int n = radar->TileFan(8, 8, screen, uv);
  ASSERT_EQ(n, HUDRadar::kDiscSides);
  int east = 0;
  for (int i = 0; i < n; ++i) {
    const float dx = screen[2 * i] - 100.0f, dy = screen[2 * i + 1] - 400.0f;
    EXPECT_NEAR(std::hypot(dx, dy), 50.0f, 0.01f) << i;
    // The disc spans 36 of the tile's 80 each way from its middle.
    EXPECT_NEAR(std::hypot(uv[2 * i] - 0.5f, uv[2 * i + 1] - 0.5f), 0.45f, 1e-3f) << i;
    if (screen[2 * i] > screen[2 * east]) east = i;
  }
  // The point east of the centre lies near the tile's right edge, half way down.
  EXPECT_NEAR(screen[2 * east], 150.0f, 0.01f);
  EXPECT_NEAR(uv[2 * east], 0.95f, 1e-3f);
  EXPECT_NEAR(uv[2 * east + 1], 0.5f, 1e-3f);
  EXPECT_EQ(radar->TileFan(12, 8, screen, uv), 0) << "a tile off the disc";
  radar->currentRange = 40.0f;
  EXPECT_EQ(radar->TileFan(9, 8, screen, uv), 0) << "a tile the disc only touches";
}

// A tile's fan as the radar gives it (kept or not) or as it is made anew.
struct Fan {
  int n = 0;
  float screen[2 * HUDRadar::kMaxDiscVertices] = {}, uv[2 * HUDRadar::kMaxDiscVertices] = {};
  bool operator==(const Fan& o) const {
    return n == o.n && std::memcmp(screen, o.screen, sizeof(float) * 2 * size_t(n)) == 0 &&
           std::memcmp(uv, o.uv, sizeof(float) * 2 * size_t(n)) == 0;
  }
};

// A kept fan is the one made anew for the same view, and a change to any one
// thing a fan is made from makes it anew.
TEST_F(RadarDrawTest, KeptTileFansAreTheFansMadeAnew) {
  const auto given = [this] {
    Fan f;
    f.n = radar->TileFan(8, 8, f.screen, f.uv);
    return f;
  };
  const auto made = [this] {
    Fan f;
    f.n = radar->MakeTileFan(8, 8, f.screen, f.uv);
    return f;
  };
  // The tile's right edge crosses the disc.
  radar->viewCentre = {-100.5f, 117.25f};
  radar->currentRange = 36.0f;
  const Fan base = made();
  ASSERT_GE(base.n, 3);
  ASSERT_LT(base.n, HUDRadar::kDiscSides);
  EXPECT_EQ(given(), base) << "first given";
  EXPECT_EQ(given(), base) << "given again";
  float* const scale = CPreferences::s_scale2D;
  const float keptScale[2] = {scale[kScale2DX], scale[kScale2DY]};
  const struct {
    const char* what;
    void (*change)(HUDRadar&);
  } changes[] = {
      {"centre x", [](HUDRadar& r) { r.viewCentre.x += 1.5f; }},
      {"centre y", [](HUDRadar& r) { r.viewCentre.y -= 1.5f; }},
      {"range", [](HUDRadar& r) { r.currentRange = 30.0f; }},
      {"turn", [](HUDRadar& r) { r.rotSin = std::sin(0.3f), r.rotCos = std::cos(0.3f); }},
      {"radius", [](HUDRadar& r) { r.radius = 44.0f; }},
      {"disc x", [](HUDRadar& r) { r.radarCentre.x = 120.0f; }},
      {"disc y", [](HUDRadar& r) { r.radarCentre.y = 380.0f; }},
      {"screen x", [](HUDRadar&) { CPreferences::s_scale2D[kScale2DX] = 1.25f; }},
      {"screen y", [](HUDRadar&) { CPreferences::s_scale2D[kScale2DY] = 0.8f; }},
      {"tiles a side", [](HUDRadar& r) { r.tileCount = 21; }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const HUDPoint centre = radar->viewCentre, disc = radar->radarCentre;
    const float range = radar->currentRange, sine = radar->rotSin, cosine = radar->rotCos;
    const float radius = radar->radius;
    const int32_t tiles = radar->tileCount;
    EXPECT_EQ(given(), base);
    c.change(*radar);
    const Fan got = given();
    const Fan want = made();
    EXPECT_FALSE(want == base) << "the change moves the fan";
    EXPECT_EQ(got, want);
    EXPECT_EQ(given(), want) << "kept after the change";
    radar->viewCentre = centre;
    radar->radarCentre = disc;
    radar->currentRange = range;
    radar->rotSin = sine;
    radar->rotCos = cosine;
    radar->radius = radius;
    radar->tileCount = tiles;
    scale[kScale2DX] = keptScale[0];
    scale[kScale2DY] = keptScale[1];
  }
  EXPECT_EQ(given(), base) << "back as it was";
}

// A tile's texture is kept from draw to draw with its dictionary: the
// dictionary's list changing, or its slot loaded again (a new dictionary,
// perhaps where the old one lay), has the name looked up again.
TEST_F(RadarDrawTest, KeptTileTexturesFollowTheirDictionary) {
  // Over tiles 168 and 169, as below.
  radar->tracked = CVector(-90.0f, 120.0f, 1.0f);
  const auto tilesDrawn = [&] {
    radar->Render();
    return radar->tilesDrawn;
  };
  ASSERT_EQ(tilesDrawn(), 2);
  ASSERT_EQ(tilesDrawn(), 2) << "drawn again";
  const int slot = CTxdStore::FindOrAddSlot("EXTradar169");
  TexDictionary* d = CTxdStore::GetDictionary(slot);
  ASSERT_NE(d, nullptr);
  {
    NiTexturePtr own = d->FindTexture("radar168"), other = d->FindTexture("radar169");
    ASSERT_TRUE(own && other);
    d->Clear();
    EXPECT_EQ(tilesDrawn(), 0) << "emptied";
    d->Add(other);
    EXPECT_EQ(tilesDrawn(), 1) << "one tile put back";
    d->Add(own);
    EXPECT_EQ(tilesDrawn(), 2) << "both put back";
  }
  const auto reload = [&](std::vector<DictionaryTextureSpec> specs) {
    CTxdStore::UnloadSlot(slot);
    ASSERT_EQ(CTxdStore::GetDictionary(slot), nullptr);
    const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(specs);
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
  };
  reload({{"radar169", 8, 8}});
  EXPECT_EQ(tilesDrawn(), 1) << "loaded again without tile 168";
  reload({{"radar168", 8, 8}, {"radar169", 8, 8}});
  EXPECT_EQ(tilesDrawn(), 2) << "loaded again with it";
}

TEST_F(RadarDrawTest, RenderDrawsTheLoadedTilesRingNorthAndArrow) {
  radar->tracked = CVector(-90.0f, 120.0f, 1.0f);
  radar->Render();
  // The disc crosses tiles 168 and 169 and touches those above and below.
  EXPECT_EQ(radar->tilesDrawn, 2);
  // The ring, the north marker and the arrow.
  EXPECT_EQ(radar->spritesDrawn, 3);
  EXPECT_GT(radar->playerArrow.x, 50.0f);
  EXPECT_LT(radar->playerArrow.x, 150.0f);
}

TEST_F(RadarDrawTest, IconsDrawTheirPictureOrAMarkAndNothingWithoutOne) {
  struct Row {
    int icon;
    int mark;
    int sprites, shapes;
    bool shown;
  };
  const Row rows[] = {
      {0, 2, 1, 0, true},    // the mission picture
      {8, 2, 0, 0, true},    // no picture in the dictionary: counted, nothing drawn
      {29, 0, 0, 1, true},   // above the player: an up triangle
      {29, 1, 0, 1, true},   // below: a faint down one
      {-1, 2, 0, 0, false},  // no such icon
  };
  for (const Row& r : rows) {
    radar->spritesDrawn = radar->shapesDrawn = radar->blipsShown = 0;
    EXPECT_EQ(radar->DrawIcon(r.icon, 100.0f, 400.0f, 1.0f, 255, r.mark), r.shown) << r.icon;
    EXPECT_EQ(radar->spritesDrawn, r.sprites) << r.icon;
    EXPECT_EQ(radar->shapesDrawn, r.shapes) << r.icon;
  }
  radar->spritesDrawn = 0;
  radar->SetIconHidden(0, true);
  EXPECT_FALSE(radar->DrawIcon(0, 100.0f, 400.0f, 1.0f));
  radar->SetIconHidden(0, false);
  EXPECT_FALSE(radar->DrawIcon(0, 700.0f, 400.0f, 1.0f)) << "off the screen";
  radar->suppressIcons = true;
  EXPECT_FALSE(radar->DrawIcon(0, 100.0f, 400.0f, 1.0f));
  radar->DrawShape(100.0f, 400.0f, 3.0f, CColourRGBA{255, 0, 0, 255}, 255, 2);
  EXPECT_EQ(radar->spritesDrawn + radar->shapesDrawn, 0);
}

TEST_F(RadarDrawTest, HeightMarksOutdoorsAndIndoors) {
  struct Row {
    int icon;
    float dz;
    int level, current;
    int mark;
  };
  const Row rows[] = {
      {29, 5.0f, 0, 0, 0},   // 5 above: up
      {29, 4.0f, 0, 0, 2},   // 4 above: level
      {29, -5.0f, 0, 0, 1},  // 5 below: down
      {0, 5.0f, 0, 0, 2},    // no height arrows
      {0, 0.0f, 1, 2, 1},    // a floor below
      {0, 0.0f, 3, 2, 0},    // a floor above
      {0, 0.0f, 2, 2, 2},    // the same floor
      {10, 0.0f, 1, 2, 2},   // no floor arrows
  };
  for (const Row& r : rows) {
    radar->currentLevel = r.current;
    EXPECT_EQ(radar->HeightMark(r.icon, radar->tracked.z + r.dz, r.level), r.mark)
        << r.icon << " " << r.dz << " " << r.level;
  }
}

}  // namespace

// Displays 2, 4 and 5 put a pointer (kind 2, no blip of its own) over a
// coordinate blip in the player's area, in the icon's colour; 1 and 3 show
// on the radar only.
TEST_F(RadarDrawTest, CoordinateBlipsAskForTheirWorldPointerByDisplay) {
  struct Row {
    int display;
    int trackedArea;
    bool pointer;
  };
  const Row rows[] = {{1, 0, false}, {2, 0, true}, {3, 0, false},
                      {4, 0, true},  {5, 0, true}, {2, 3, false}};
  const CVector at(-118.0f, 122.0f, 2.0f);
  for (const Row& r : rows) {
    CWorldMarkers::Reset();
    radar->ResetBlips();
    radar->trackedArea = r.trackedArea;
    const BlipHandle h = radar->AddBlipForCoord(4, at, 0, r.display, 0, false);
    ASSERT_NE(h, kNoBlip);
    radar->SetBlipMarkerSize(h, 1.5f);
    radar->DrawBlips();
    int found = 0;
    for (int i = 0; i < CWorldMarkers::kMarkerCapacity; ++i) {
      const CWorldMarker& m = CWorldMarkers::Entry(i);
      if (!m.requested) continue;
      ++found;
      EXPECT_EQ(m.kind, 2) << r.display;
      EXPECT_EQ(m.blip, -1) << r.display;
      EXPECT_FLOAT_EQ(m.requestedPosition.x, at.x);
      EXPECT_FLOAT_EQ(m.requestedPosition.z, at.z + 0.75f);
      EXPECT_FLOAT_EQ(m.size, 1.5f);
      EXPECT_EQ(m.colour[0], kRadarIcons[0].red);
      EXPECT_EQ(m.colour[1], kRadarIcons[0].green);
      EXPECT_EQ(m.colour[2], kRadarIcons[0].blue);
    }
    EXPECT_EQ(found, r.pointer ? 1 : 0) << "display " << r.display << " area " << r.trackedArea;
  }
  CWorldMarkers::Reset();
}

// A ped's blip shown in the world puts a pointer over its head that follows
// the ped; removing the ped's blips lets the pointer go.
TEST_F(RadarDrawTest, APedsBlipPointsOverItsHeadUntilTheBlipGoes) {
  CPools::Initialise();
  CWorldMarkers::Reset();
  CPed* ped = new CPed(-1, kPedCreatedAmbient);
  ped->SetPosition(CVector(-118.0f, 122.0f, 1.0f));
  const int32_t handle = int32_t(CPools::GetPool(PoolId::Ped)->GetHandle(ped));
  const BlipHandle h = radar->AddBlipForEntity(2, handle, 0, 4, 0, false);
  ASSERT_NE(h, kNoBlip);
  radar->DrawBlips();
  const CWorldMarker* pointer = nullptr;
  for (int i = 0; i < CWorldMarkers::kMarkerCapacity; ++i)
    if (CWorldMarkers::Entry(i).requested) pointer = &CWorldMarkers::Entry(i);
  ASSERT_NE(pointer, nullptr);
  EXPECT_EQ(pointer->kind, 2);
  EXPECT_EQ(pointer->owner, ped->AsEntity());
  EXPECT_EQ(pointer->blip, -1);
  EXPECT_FLOAT_EQ(pointer->requestedPosition.z, 1.0f + ped->GetHeight() + 0.75f);
  radar->RemoveBlipsForEntity(2, handle);
  EXPECT_EQ(pointer->owner, nullptr);
  EXPECT_FALSE(pointer->requested);
  delete ped;
  CWorldMarkers::Reset();
  CPools::ShutDown();
}

// The far rows of the tile streaming walk only the places of the slot tables
// that hold a slot: the lists of those places are each table's, in order,
// and follow the tables when they are made again.
TEST_F(RadarDrawTest, TheNamedTilePlacesAreThoseOfTheTablesHoldingASlot) {
  const auto add = [&](const char* name) { EXPECT_GE(CTxdStore::FindOrAddSlot(name), 0) << name; };
  const auto check = [&] {
    const auto placesOf = [](const std::vector<int32_t>& table) {
      std::vector<uint32_t> places;
      for (size_t i = 0; i < table.size(); ++i)
        if (table[i] >= 0) places.push_back(uint32_t(i));
      return places;
    };
    EXPECT_EQ(radar->namedTileSlots, placesOf(radar->tileSlots));
    EXPECT_EQ(radar->namedExteriorSlots, placesOf(radar->exteriorSlots));
    EXPECT_EQ(radar->namedWinterSlots, placesOf(radar->winterSlots));
  };
  for (const char* name :
       {"EXTradar001", "EXTradar211", "EXTradar399", "radar005", "radar398", "EXTwinradar029"})
    add(name);
  radar->CreateTileTables();
  check();
  EXPECT_EQ(radar->namedExteriorSlots, (std::vector<uint32_t>{0, 84, 105, 199}));
  EXPECT_EQ(radar->namedWinterSlots, (std::vector<uint32_t>{14}));
  EXPECT_EQ(radar->namedTileSlots, (std::vector<uint32_t>{5, 398}));
  add("EXTradar031");
  radar->CreateTileTables();
  check();
  EXPECT_EQ(radar->namedExteriorSlots, (std::vector<uint32_t>{0, 15, 84, 105, 199}));
  radar->tileCount = 4;
  radar->CreateTileTables();
  check();
  EXPECT_EQ(radar->namedExteriorSlots, (std::vector<uint32_t>{0}));
  radar->tileCount = 20;
  radar->CreateTileTables();
}

// The tile streaming asks for and lets go of the same dictionaries, in the
// same order, as a walk of every tile of every row: seen through the
// refusals the streaming logs for slots it holds no record of, which also
// leave a loaded slot loaded, so a slot two tiles share is let go twice.
TEST_F(RadarDrawTest, TheTileStreamingAsksAndLetsGoAsAWalkOfEveryTile) {
  DictionaryTextureSpec spec{"radar000", 8, 8};
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes({spec});
  ASSERT_FALSE(bytes.empty());
  for (const char* name : {"EXTradar001", "EXTradar031", "EXTradar211", "EXTradar399", "radar005",
                           "radar007", "radar398", "EXTwinradar029", "EXTwinradar170"}) {
    const int slot = CTxdStore::FindOrAddSlot(name);
    ASSERT_GE(slot, 0) << name;
    ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size()))) << name;
  }
  EXPECT_GE(CTxdStore::FindOrAddSlot("EXTradar100"), 0);  // named, not loaded
  const auto everyTile = [&](int32_t column, int32_t row) {
    int32_t radius = 1;
    if (radar->viewMode != 0)
      radius = int32_t(640.0f / std::max(radar->mapScaleX, 1e-3f) * 0.5f + 3.0f);
    const bool outdoorHud = radar->viewMode == 0 && radar->currentLevel == 0;
    const bool interior = radar->viewMode == 0 && radar->currentLevel != 0;
    for (int32_t r = 0; r < radar->tileCount; ++r) {
      const int32_t dr = std::abs(r - row);
      const bool nearRow = dr <= radius, keptRow = outdoorHud && dr <= 1;
      for (int32_t c = 0; c < radar->tileCount; ++c) {
        const int32_t dc = std::abs(c - column);
        if (nearRow && dc <= radius) {
          radar->RequestTile(c, r);
          continue;
        }
        if (keptRow && dc == 2) continue;
        const int32_t slot = radar->TileDictionarySlot(c + radar->tileCount * r, interior);
        if (slot >= 0 && CTxdStore::IsLoaded(slot)) CStreaming::RemoveTxd(slot);
      }
    }
  };
  const auto callsOf = [](const auto& walk) {
    streaming_detail::S().ignoredRequestLogs = 0;
    plat::ClearLog();
    walk();
    std::vector<std::string> calls;
    for (const std::string& line : plat::RecentLogLines())
      if (line.find("CStreaming::") != std::string::npos) calls.push_back(line);
    return calls;
  };
  struct Mode {
    int32_t tileCount, viewMode, level;
    bool winter;
    float mapScale;
  };
  const Mode modes[] = {{20, 0, 0, false, 1.0f},  {20, 0, 1, false, 1.0f},
                        {20, 0, 0, true, 1.0f},   {20, 1, 0, false, 64.0f},
                        {20, 1, 0, false, 1e6f},  {5, 0, 0, false, 1.0f},
                        {5, 0, 2, false, 1.0f},   {7, 1, 0, false, 200.0f},
                        {20, 1, 0, false, 1e-3f}, {5, 1, 0, false, 1e-3f}};
  const int32_t places[][2] = {{8, 8}, {0, 0},   {19, 19}, {2, 10},     {10, 1},  {1, 0},
                               {3, 4}, {-3, 25}, {-2, 2},  {100, -100}, {21, 20}, {6, 18}};
  size_t seen = 0;
  for (const Mode& m : modes) {
    radar->tileCount = m.tileCount;
    radar->viewMode = m.viewMode;
    radar->currentLevel = m.level;
    radar->winter = m.winter;
    radar->mapScaleX = m.mapScale;
    radar->CreateTileTables();
    for (const auto& at : places) {
      const std::vector<std::string> plain = callsOf([&] { everyTile(at[0], at[1]); });
      const std::vector<std::string> walked =
          callsOf([&] { radar->StreamTilesAround(at[0], at[1]); });
      EXPECT_EQ(walked, plain) << "tiles " << m.tileCount << " view " << m.viewMode << " level "
                               << m.level << " winter " << m.winter << " at " << at[0] << ","
                               << at[1];
      seen += plain.size();
    }
  }
  EXPECT_GT(seen, 100u);  // the walks asked and let go of something to compare
  radar->tileCount = 20;
  radar->viewMode = 0;
  radar->currentLevel = 0;
  radar->winter = false;
  radar->mapScaleX = 1.0f;
  radar->CreateTileTables();
}
