// The engine-drawn cursor: the system cursor made from an atlas read from
// the data tree, its types and cells, positions kept inside the rectangle,
// the show count, drawing inside a frame, and the UI manager's position
// function.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/ni_cursor.h"
#include "engine/app/ni_sample.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/image_file_writer.h"

namespace {

// A 256 x 64 atlas: two rows of eight 32 x 32 cells.
std::string AtlasBytes() {
  // Each byte is 0xFF, so the picture is plain opaque white. The tests look at sizes, cells and
  // draw calls, not at texels.
  std::vector<uint8_t> bgra(256u * 64u * 4u, 0xFF);
  const std::vector<uint8_t> file = image_file::WriteTGA(256, 64, 32, bgra, false, true);
  return std::string(file.begin(), file.end());
}

class CursorTest : public TempDataRootTest {
 protected:
  // The order matters: the base prepares the data root before the atlas is put there, and the
  // engine is up and the file converter installed before any test loads the TGA through them.
  void SetUp() override {
    TempDataRootTest::SetUp();
    NiInit(nullptr);
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    Put("SystemCursors.tga", AtlasBytes());
    renderer_ = new NiHeadlessRenderer(640, 480);
  }
  // Undoes SetUp from the far end. The cursor was made with the renderer, so it goes first, then
  // the fixture's hold on the renderer; a plain converter replaces the file one before the engine
  // shuts down, and the data root goes last.
  void TearDown() override {
    NiSystemCursor::Destroy();
    renderer_ = nullptr;
    NiImageConverter::SetImageConverter(new NiImageConverter);
    NiShutdown();
    TempDataRootTest::TearDown();
  }
  // The rectangle is given as left, right, top, bottom. The 4 is the flags value the tests read
  // back, and with no image named the cursor loads the SystemCursors.tga that SetUp wrote.
  NiSystemCursor* Make(uint32_t type = 13, const char* image = nullptr) {
    return NiSystemCursor::Create(renderer_, {0, 640, 0, 480}, 4, type, image);
  }
  NiPointer<NiHeadlessRenderer> renderer_;
};

TEST_F(CursorTest, CreateGivesTheDefaultCellAndASecondCreateTheSameCursor) {
  NiSystemCursor* cursor = Make();
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->GetType(), 13u);
  // Type 13 lies in the second row of eight cells: 13 - 8 = 5, so x is 5 x 32 = 160 and y is 32.
  EXPECT_EQ(cursor->GetAtlasX(), 160u);
  EXPECT_EQ(cursor->GetAtlasY(), 32u);
  EXPECT_EQ(cursor->GetHotSpotX(), 10u);
  EXPECT_EQ(cursor->GetHotSpotY(), 6u);
  EXPECT_EQ(cursor->GetFlags(), 4u);
  EXPECT_EQ(cursor->GetImageWidth(), 32u);
  EXPECT_EQ(cursor->GetImageHeight(), 32u);
  EXPECT_EQ(cursor->GetShowCount(), 0) << "a cursor starts hidden";
  EXPECT_EQ(cursor->GetX(), 0);
  EXPECT_TRUE(cursor->IsKindOf(&NiCursor::ms_RTTI));
  EXPECT_EQ(NiSystemCursor::Get(), cursor);
  // There is one system cursor at a time. Create hands back the existing one and ignores the new
  // rectangle, flags and type until Destroy has been called.
  EXPECT_EQ(NiSystemCursor::Create(renderer_, {0, 1, 0, 1}, 0, 2), cursor);
  EXPECT_EQ(cursor->GetType(), 13u) << "the second call changes nothing";

  // The cell's texture coordinates and the square around the hot spot.
  NiScreenElementsData* data = cursor->GetScreenElements()->GetScreenData();
  const NiPoint2* uv = data->GetPolygonTextures(0, 0);
  ASSERT_TRUE(uv);
  // Each minimum starts at 1 and each maximum at 0, the far ends of the texture range, so the
  // corners move them. Taking extremes keeps the check independent of the order of the four
  // corners.
  float uMin = 1, uMax = 0, vMin = 1, vMax = 0;
  for (int i = 0; i < 4; ++i) {
    uMin = std::min(uMin, uv[i].x), uMax = std::max(uMax, uv[i].x);
    vMin = std::min(vMin, uv[i].y), vMax = std::max(vMax, uv[i].y);
  }
  EXPECT_FLOAT_EQ(uMin, 160.0f / 256.0f);
  EXPECT_FLOAT_EQ(uMax, 192.0f / 256.0f);
  EXPECT_FLOAT_EQ(vMin, 0.5f);
  EXPECT_FLOAT_EQ(vMax, 1.0f);
  const NiPoint3* corners = data->GetPolygonVertices(0);
  ASSERT_TRUE(corners);
  float xMin = 1, yMin = 1;
  for (int i = 0; i < 4; ++i)
    xMin = std::min(xMin, corners[i].x), yMin = std::min(yMin, corners[i].y);
  // The square is laid out around the hot spot, which sits at the origin: its left edge is 10
  // pixels of 640 to the left and its top 6 of 480 above. Moving the cursor is then a translation
  // alone.
  EXPECT_FLOAT_EQ(xMin, -10.0f / 640.0f);
  EXPECT_FLOAT_EQ(yMin, -6.0f / 480.0f);

  // Blending on, depth test off and depth write on, the texture's own texels.
  EXPECT_EQ(cursor->GetAlphaProperty()->GetFlags() & 1, 1);
  EXPECT_FALSE(cursor->GetZBufferProperty()->GetZBufferTest());
  EXPECT_TRUE(cursor->GetZBufferProperty()->GetZBufferWrite());
  EXPECT_EQ(cursor->GetTexturingProperty()->GetApplyMode(), 0u);
  EXPECT_EQ(cursor->GetTexturingProperty()->GetBaseMap()->GetFilterMode(), 0u);
  EXPECT_EQ(cursor->GetTexturingProperty()->GetBaseTexture(), cursor->GetTexture());
}

TEST_F(CursorTest, AMissingImageMakesNoCursor) {
  EXPECT_FALSE(Make(13, "Missing.tga"));
  // A failed Create must leave no instance behind, or the later Make would be handed the
  // unfinished cursor instead of loading the atlas.
  EXPECT_FALSE(NiSystemCursor::Get());
  const std::vector<std::string> lines = plat::RecentLogLines();
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Missing.tga"), std::string::npos);
  EXPECT_TRUE(Make()) << "a later call with an image that loads makes it";
}

TEST_F(CursorTest, SetTypeCopiesTheTypesCellAndReturnsThePreviousType) {
  NiSystemCursor* cursor = Make();
  ASSERT_TRUE(cursor);
  struct Case {
    uint32_t type, hotX, hotY, atlasX, atlasY;
  };
  // The columns are type, hot spot x and y, then atlas x and y. The cell follows from the type: 9
  // is column 1 of the second row, so 32, 32; the hot spots follow no such rule.
  const Case cases[] = {{0, 15, 16, 0, 0},  {5, 11, 5, 160, 0},  {9, 13, 14, 32, 32},
                        {11, 5, 3, 96, 32}, {15, 4, 2, 224, 32}, {3, 16, 15, 96, 0}};
  // Starts at the default type of Make and then trails the loop by one row, since SetType answers
  // with the type it replaces.
  uint32_t previous = 13;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(cursor->SetType(c.type), previous);
    EXPECT_EQ(cursor->GetHotSpotX(), c.hotX);
    EXPECT_EQ(cursor->GetHotSpotY(), c.hotY);
    EXPECT_EQ(cursor->GetAtlasX(), c.atlasX);
    EXPECT_EQ(cursor->GetAtlasY(), c.atlasY);
    const NiPoint2* uv = cursor->GetScreenElements()->GetScreenData()->GetPolygonTextures(0, 0);
    // The smallest u is the cell's left edge, 32 / 256 = 0.125 for type 9. It shows that SetType
    // rewrites the texture coordinates as well as the stored numbers.
    EXPECT_FLOAT_EQ(std::min({uv[0].x, uv[1].x, uv[2].x, uv[3].x}), float(c.atlasX) / 256.0f);
    previous = c.type;
  }
  // The 3 is the type of the table's last row, so these checks must change along with that row.
  EXPECT_EQ(cursor->SetType(3), 3u) << "the current type changes nothing";
  EXPECT_EQ(cursor->SetType(16), 3u) << "a type past the table is refused";
  EXPECT_EQ(cursor->GetType(), 3u);
}

TEST_F(CursorTest, PositionsStayInsideTheRectangle) {
  NiSystemCursor* cursor = Make();
  ASSERT_TRUE(cursor);
  // The right and bottom edges are outside the rectangle, so 640 and 480 are both dropped and the
  // cursor stays at 0.
  EXPECT_FALSE(cursor->SetPosition(640, 480));
  EXPECT_EQ(cursor->GetX(), 0);
  EXPECT_TRUE(cursor->SetPosition(639, 100));
  EXPECT_EQ(cursor->GetX(), 639);
  EXPECT_EQ(cursor->GetY(), 100);
  EXPECT_FLOAT_EQ(cursor->GetScreenElements()->GetTranslate().x, 639.0f / 640.0f);
  EXPECT_FLOAT_EQ(cursor->GetScreenElements()->GetTranslate().z, 0.5f);
  EXPECT_FALSE(cursor->SetPosition(639, 100)) << "nothing new";

  struct Case {
    int32_t x, y, dx, dy, wantX, wantY;
    bool taken;
  };
  // Each axis is judged by itself, and Move returns true if either one changed. In the last row
  // 100 + INT32_MIN is -2147483548, which still fits in 32 bits and lies far past the left edge.
  const Case cases[] = {
      {3, 10, -5, 0, 3, 10, false},        // past the left edge: dropped, not clamped
      {3, 10, -3, 0, 0, 10, true},         // onto the edge
      {630, 10, 10, 0, 630, 10, false},    // right is outside
      {630, 10, 9, 0, 639, 10, true},      //
      {100, 470, 0, 10, 100, 470, false},  // bottom is outside
      {100, 470, 5, 20, 105, 470, true},   // one axis taken, the other dropped
      {100, 100, 0, 0, 100, 100, false},   // no move
      {100, 100, INT32_MIN, 0, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " by " << c.dx << "," << c.dy);
    // The result is not checked, because a row may start where the last one ended: the second row
    // sets 3, 10 again, and SetPosition answers false when nothing changes.
    cursor->SetPosition(c.x, c.y);
    EXPECT_EQ(cursor->Move(c.dx, c.dy), c.taken);
    EXPECT_EQ(cursor->GetX(), c.wantX);
    EXPECT_EQ(cursor->GetY(), c.wantY);
  }
}

TEST_F(CursorTest, ItDrawsWhileShownAndAnswersTheUIManager) {
  NiSystemCursor* cursor = Make();
  ASSERT_TRUE(cursor);
  // Draws once with the renderer marked as inside a frame and returns the number of shapes drawn.
  // The calls are cleared first, so earlier draws do not count; each comparison adds 0 or 1.
  auto draws = [&] {
    renderer_->ClearCalls();
    renderer_->SetFrameState(NiRenderer::FRAMESTATE_INTERNAL_FRAME);
    cursor->Draw();
    renderer_->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
    int shapes = 0, screen = 0;
    for (const NiHeadlessRenderer::Call& call : renderer_->GetCalls()) {
      shapes += call.kind == NiHeadlessRenderer::CALL_DRAW_SHAPE;
      screen += call.kind == NiHeadlessRenderer::CALL_SET_SCREEN_CAMERA;
    }
    // Every shape needs the screen camera set for it; for a hidden cursor both counts are 0.
    EXPECT_EQ(screen, shapes);
    return shapes;
  };
  EXPECT_EQ(draws(), 0) << "hidden";
  cursor->Show(true);
  cursor->Show(true);
  // Show returns the new count: two shows and one hide leave 1, so the cursor is still drawn.
  EXPECT_EQ(cursor->Show(false), 1);
  EXPECT_EQ(draws(), 1);
  // Outside a frame nothing is set up for screen space, and nothing breaks.
  cursor->Draw();

  cursor->SetPosition(42, 24);
  int32_t x = 0, y = 0;
  // PositionOf takes a general object and checks its kind, so null and the renderer are answered
  // with false rather than read as a cursor.
  EXPECT_TRUE(NiCursor::PositionOf(cursor, x, y));
  EXPECT_EQ(x, 42);
  EXPECT_EQ(y, 24);
  EXPECT_FALSE(NiCursor::PositionOf(nullptr, x, y));
  EXPECT_FALSE(NiCursor::PositionOf(renderer_, x, y)) << "not a cursor";

  NiViewerStringsArray strings;
  cursor->GetViewerStrings(&strings);
  // The size is checked before indexing. The strings begin with the most derived class, then its
  // base, then the base's members.
  ASSERT_GE(strings.GetSize(), 5u);
  EXPECT_NE(std::string(strings.GetAt(0)).find("NiSystemCursor"), std::string::npos);
  EXPECT_NE(std::string(strings.GetAt(1)).find("NiCursor"), std::string::npos);
  EXPECT_NE(std::string(strings.GetAt(2)).find("m_uiFlags"), std::string::npos);
}

TEST_F(CursorTest, AWithoutScreenElementsCursorRefusesItsUpdates) {
  NiPointer<NiCursor> bare = new NiCursor(renderer_);
  EXPECT_FALSE(bare->UpdatePosition());
  bare->SetRect({0, 10, 0, 10});
  // The position is accepted and stored even though there are no screen elements to move yet.
  EXPECT_TRUE(bare->SetPosition(5, 5));
  EXPECT_FALSE(bare->SetImage(nullptr));
  EXPECT_TRUE(bare->SetImage("SystemCursors.tga"));
  // A plain cursor has no cells, so its image size is the whole file, 256 x 64, where the system
  // cursor reports 32 x 32.
  EXPECT_EQ(bare->GetImageWidth(), 256u);
  EXPECT_EQ(bare->GetImageHeight(), 64u);
  EXPECT_TRUE(bare->UpdatePosition());
}

}  // namespace

namespace {

// The sample's cursor over the headless renderer.
class CursorSample : public NiSample {
 public:
  CursorSample() : NiSample("t", 640, 480) {}
  // Puts the fixture's renderer where the sample keeps its own, so CreateCursor can run without
  // the sample creating one.
  void Use(NiRenderer* renderer) { m_spRenderer = renderer; }
};

TEST_F(CursorTest, TheSampleMakesShowsAndListsItsCursor) {
  // The state is reset before and after the test, because the system cursor counter is static and
  // outlives the sample. The inner block ends the sample's life before the second reset.
  ResetEngineApplicationState();
  ResetEngineSampleState();
  {
    CursorSample sample;
    sample.Use(renderer_);
    ASSERT_TRUE(sample.CreateCursor());
    NiCursor* cursor = sample.GetCursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor, NiSystemCursor::Get());
    // The sample places its cursor at the middle of the 640 x 480 rectangle.
    EXPECT_EQ(cursor->GetX(), 320);
    EXPECT_EQ(cursor->GetY(), 240);
    EXPECT_EQ(cursor->GetShowCount(), 1);
    EXPECT_EQ(cursor->GetFlags(), 4u);
    EXPECT_EQ(cursor->GetRect().m_right, 640);
    EXPECT_EQ(cursor->GetRect().m_bottom, 480);
    EXPECT_EQ(NiSample::GetSystemCursorCounter(), -1) << "the system pointer is hidden";
    EXPECT_EQ(sample.GetCursorClick()->GetCursorCount(), 1u);

    renderer_->ResetDrawCount();
    renderer_->SetFrameState(NiRenderer::FRAMESTATE_INTERNAL_FRAME);
    sample.GetCursorClick()->PerformRendering(1);
    renderer_->SetFrameState(NiRenderer::FRAMESTATE_OUTSIDE_FRAME);
    EXPECT_EQ(renderer_->GetDrawCount(), 1u);
    EXPECT_EQ(sample.GetCursorClick()->GetNumObjectsDrawn(), 1u);
    EXPECT_EQ(sample.GetCursorClick()->GetCullTime(), 0.0f);
    // Terminate itself must destroy the system cursor: the check below runs while the sample still
    // exists.
    sample.Terminate();
    EXPECT_FALSE(NiSystemCursor::Get());
  }
  ResetEngineSampleState();
  ResetEngineApplicationState();
}

TEST_F(CursorTest, TheSampleFailsWithoutItsAtlas) {
  ResetEngineApplicationState();
  // Removes the atlas SetUp wrote, so the load inside CreateCursor fails. Neither the sample nor
  // its cursor click may then hold a cursor.
  std::filesystem::remove(std::filesystem::path(root_) / "SystemCursors.tga");
  {
    CursorSample sample;
    sample.Use(renderer_);
    EXPECT_FALSE(sample.CreateCursor());
    EXPECT_FALSE(sample.GetCursor());
    EXPECT_EQ(sample.GetCursorClick()->GetCursorCount(), 0u);
  }
  ResetEngineApplicationState();
}

}  // namespace
