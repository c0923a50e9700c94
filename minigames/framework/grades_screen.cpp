/*
 * Draws the class result screen from one shared record and keeps one result bit per subject.
 * ShowGrades fills the record and starts a two-second timer. RenderGradesScreen, meant to run once
 * a frame, both draws and drives the screen: it counts the timer down, then waits for the accept
 * button to clear `showing`. The verdict is worked out afresh from the player's recorded class
 * grade, while a result bit is fixed at the moment ShowGrades runs.
 */
#include "minigames/framework/grades_screen.h"

#include "app/core/frame_timer.h"
#include "frontend/font.h"
#include "minigames/framework/completion_message.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_draw.h"
#include "peds/player_slot.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"

namespace {
// Stays filled after the screen closes, so GradesPassed goes on answering for the last subject
// shown until the state is reset.
GradesScreenState g_grades;
uint16_t g_resultBits = 0;

// Indexed by subject number, which is also the bit position in g_resultBits, so the order must not
// change: subject 3 is CN_MAT.
constexpr const char* kSubjectKeys[kGradeSubjects] = {"CN_ART",  "CN_CHEM", "CN_ENG", "CN_MAT",
                                                      "CN_BIO",  "CN_GEO",  "CN_GYM", "CN_PHOTO",
                                                      "CN_SHOP", "CN_MUS"};
constexpr int32_t kAcceptButton = 7;

// Null when the dictionary has no slot or is not there. The lookup is repeated on each call, so no
// texture pointer is kept between frames.
NiTexture* HudTexture(const char* name) {
  const int slot = CTxdStore::FindSlot("HUDElems");
  const TexDictionary* d = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  return d ? d->FindTexture(name) : nullptr;
}

struct Offset {
  float x, y;
  CColourRGBA colour;
};
}  // namespace

const char* GradeSubjectKey(int32_t subject) {
  return subject >= 0 && subject < kGradeSubjects ? kSubjectKeys[subject] : "";
}

void ShowGrades(int32_t subject, int32_t grade, const char* titleKey) {
  // The subject later serves as an array index and a shift count, so a bad one is refused before
  // the record changes; a screen already showing stays as it was.
  if (subject < 0 || subject >= kGradeSubjects) {
    plat::Log("grades: subject %d is outside 0-9; the screen is not shown", subject);
    return;
  }
  g_grades.subject = subject;
  g_grades.grade = grade;
  MGCopyKey(g_grades.titleKey, titleKey, static_cast<int32_t>(sizeof g_grades.titleKey));
  // Subject 4 gives 0x10. The bit is set when the recorded grade is not above the given one, so it
  // is clear for what GradesPassed calls a pass at this moment.
  const uint16_t bit = static_cast<uint16_t>(1u << subject);
  if (grade >= CPlayerSlot::GetClassGrade(subject))
    g_resultBits |= bit;
  else
    g_resultBits &= static_cast<uint16_t>(~bit);
  g_grades.showing = 1;
  g_grades.timer = 2.0f;
  ClearObjectivesAndHelpText();
}

bool IsShowingGrades() { return g_grades.showing != 0; }
bool GradesPassed() { return CPlayerSlot::GetClassGrade(g_grades.subject) > g_grades.grade; }
const GradesScreenState& GetGradesScreen() { return g_grades; }
uint16_t GradeResultBits() { return g_resultBits; }
void HideGradesScreen() { g_grades.showing = 0; }
void ResetGradesScreenState() {
  g_grades = GradesScreenState{};
  g_resultBits = 0;
}

void RenderGradesScreen() {
  if (!g_grades.showing) return;
  // Clamping to exactly 0 is what makes the != 0 and == 0 tests reliable. The button is first read
  // on the frame after the timer runs out, so a press during the two seconds does not close the
  // screen.
  if (g_grades.timer != 0.0f) {
    g_grades.timer -= MinigameFrameSeconds();
    if (g_grades.timer < 0.0f) g_grades.timer = 0.0f;
  } else if (MGButtonPressed(kAcceptButton)) {
    g_grades.showing = 0;
    return;
  }
  const bool ready = g_grades.timer == 0.0f;
  const bool passed = GradesPassed();

  MGFillBox(0.0f, 0.0f, 640.0f, 480.0f, CColourRGBA{16, 16, 16, 100});
  CTextFont::SetDefaultStyle();
  CTextFont::State().centreWidth = 310.0f;
  CTextFont::SetJustify(2);
  CTextFont::SetSize(3);
  // The exit line moves down with the title: one 20 units high puts it at 365 + 20 - 10 = 375, no
  // title at 355.
  float exitY = 365.0f;
  if (g_grades.titleKey[0]) {
    exitY += MGKeyHeight(320.0f, 335.0f, g_grades.titleKey);
    CTextFont::SetFlag(kTextOutline, true);
    MGPrintKey(320.0f, 335.0f, g_grades.titleKey, CColourRGBA{128, 128, 200, 255});
    CTextFont::SetFlag(kTextOutline, false);
  }
  if (ready) MGPrintKey(320.0f, exitY - 10.0f, "CLASS_EXIT", CColourRGBA{128, 128, 128, 255});

  CTextFont::SetScale(1.0f);
  // Eight copies, two units around the centre, run from light at the upper left to dark at the
  // lower right and give a raised look. The face at (320, 235) comes last so that it lies on top.
  const Offset bevel[] = {{318, 233, {235, 235, 235, 128}}, {318, 235, {192, 192, 192, 128}},
                          {320, 233, {192, 192, 192, 128}}, {322, 233, {128, 128, 128, 192}},
                          {318, 237, {128, 128, 128, 192}}, {322, 235, {64, 64, 64, 192}},
                          {320, 237, {64, 64, 64, 192}},    {322, 237, {16, 16, 16, 192}},
                          {320, 235, {166, 147, 63, 210}}};
  for (const Offset& o : bevel) MGPrintKey(o.x, o.y, GradeSubjectKey(g_grades.subject), o.colour);

  CTextFont::SetSize(3);
  const CColourRGBA line{64, 64, 64, 200};
  MGFillBox(206.5f, 279.0f, 433.5f, 349.0f, CColourRGBA{16, 16, 16, 100});
  for (int32_t k = 0; k <= 5; ++k) {
    const float x = 207.5f + 45.0f * float(k);
    MGFillBox(x - 1.0f, 279.0f, x + 1.0f, 349.0f, line);
  }
  MGFillBox(206.5f, 277.0f, 433.5f, 279.0f, line);
  MGFillBox(206.5f, 349.0f, 433.5f, 351.0f, line);
  MGFillBox(208.5f, 313.0f, 432.5f, 315.0f, line);

  NiTexture* check = HudTexture("Grade_check");
  NiTexture* cross = HudTexture("Grade_cross");
  const float sx = MGScaleX(), sy = MGScaleY();
  for (int32_t i = 0; i < 5; ++i) {
    const float x = 230.0f + 45.0f * float(i);
    char16_t digit[2] = {static_cast<char16_t>(u'1' + i), 0};
    MGPrintText(x, 280.0f, digit, CColourRGBA{180, 180, 180, 255});
    CTextFont::SetFlag(kTextOutline, true);
    // With grade 2, columns 0 and 1 get a check, column 2 a check for a pass or a cross otherwise,
    // and columns 3 and 4 the GRADE_F text.
    if (i <= g_grades.grade) {
      NiTexture* icon = i < g_grades.grade || passed ? check : cross;
      MGTextureBox(x - 12.0f * sx, 323.0f, x + 12.0f * sx, 323.0f + 24.0f * sy, icon,
                   CColourRGBA{235, 235, 235, 255});
    } else {
      MGPrintKey(x, 320.0f, "GRADE_F", CColourRGBA{180, 180, 180, 255});
    }
    CTextFont::SetFlag(kTextOutline, false);
  }

  if (ready) {
    CTextFont::SetSize(4);
    CTextFont::SetFlag(kTextOutline, true);
    const char* verdict = passed ? "CLASS_PASS" : "CLASS_FAIL";
    // The dark copies around the centre form an outline and go first, so the coloured verdict
    // covers their middle.
    const float shadow[8][2] = {{318, 295}, {322, 295}, {320, 293}, {320, 297},
                                {318, 293}, {322, 297}, {322, 293}, {318, 297}};
    for (const auto& s : shadow) MGPrintKey(s[0], s[1], verdict, CColourRGBA{16, 16, 16, 255});
    MGPrintKey(320.0f, 295.0f, verdict,
               passed ? CColourRGBA{34, 93, 66, 255} : CColourRGBA{115, 32, 32, 255});
    CTextFont::SetFlag(kTextOutline, false);
  }
  CTextFont::DrawQueuedText();
}
