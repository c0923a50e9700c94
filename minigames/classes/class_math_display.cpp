// The maths lesson's screen: the blackboard, the question and its picture or
// shapes, the answers with the one under the cursor lit, time, score and
// score message, the button legend and the cursor.
#include <cmath>

#include "app/core/preferences.h"
#include "engine/core/ni_texture.h"
#include "frontend/font.h"
#include "minigames/classes/class_math.h"
#include "minigames/framework/minigame_draw.h"
#include "render/draw_2d.h"

namespace {
const CColourRGBA kBoard{215, 215, 215, 255};
const CColourRGBA kHover{235, 200, 16, 150};
const CColourRGBA kCursor{235, 200, 16, 255};
const CColourRGBA kQuestion{235, 235, 235, 255};
const CColourRGBA kPass{34, 93, 66, 255};
const CColourRGBA kFail{115, 32, 32, 255};

// Layout positions are offsets passed through one shared anchor pair; the screen point comes back
// in out[0] and out[1], so `out` must hold two floats.
void At(float x, float y, float* out) { AnchoredScreenPos(out, x, y, 1, 1); }

// A texture centred on a screen point at `scale` of its own size.
void Centred(NiTexture* texture, float x, float y, float scale, const CColourRGBA& colour) {
  // A missing picture is skipped here, so callers can pass null for a texture number below 0.
  if (!texture) return;
  // Half extents: a 128-pixel-wide texture at scale 0.5 reaches 32 units to each side before
  // MGScaleX.
  const float hw = float(texture->GetWidth()) * 0.5f * scale * MGScaleX();
  const float hh = float(texture->GetHeight()) * 0.5f * scale * MGScaleY();
  MGTextureBox(x - hw, y - hh, x + hw, y + hh, texture, colour);
}

// Kinds 2 to 8 (fastest to difference) are answered by pictures; the equation, highest, lowest and
// the three shape kinds take text answers.
bool PictureKind(int32_t kind) { return kind >= 2 && kind <= 8; }
}  // namespace

void ClassMath::Render() {
  if (!hudEnabled) return;
  const bool japanese = CPreferences::s_record.textLanguage == kLanguageJapanese;
  const float sx = MGScaleX();
  float at[2];
  // The board stays centred on x = 320 while its width follows the horizontal scale: at 0.75 it
  // runs from 0.5 to 639.5.
  MGTextureBox(320.0f - 426.0f * sx, 0.0f, 320.0f + 426.0f * sx, 480.0f, GetTexture(0), kBoard);

  CTextFont::SetDefaultStyle();
  CTextFont::SetJustify(2);
  CTextFont::SetScale(isEquation ? 1.05f : (japanese ? 0.5f : 1.0f));
  At(-150.0f, -60.0f, at);
  MGPrintText(at[0], at[1], questionText, kQuestion);
  if (questionKind == kMathTriangles) {
    At(-155.0f, 100.0f, at);
    Centred(pictureTexture >= 0 ? GetTexture(pictureTexture) : nullptr, at[0], at[1], 1.0f, kBoard);
  } else if (questionKind == kMathCircles || questionKind == kMathSquares) {
    for (int32_t i = 0; i < shapeCount; ++i) {
      At(shapeX[i], shapeY[i], at);
      Centred(GetTexture(pictureTexture), at[0], at[1], 0.25f, kBoard);
    }
  }

  for (int32_t i = 0; i < answerCount; ++i) {
    // hoveredAnswer is -1 with nothing under the cursor, which matches no index and leaves the
    // answers unlit.
    const CColourRGBA& colour = i == hoveredAnswer ? kHover : kBoard;
    At(answerX[i], answerY[i], at);
    if (PictureKind(questionKind)) {
      NiTexture* t = answerTexture[i] >= 0 ? GetTexture(answerTexture[i]) : nullptr;
      float pic[2];
      // The shift of (-5, +40) mirrors the pick point, cursor + (5, -40): a cursor on the
      // picture's centre lands exactly on the slot, so change both together.
      At(answerX[i] - 5.0f, answerY[i] + 40.0f, pic);
      Centred(t, pic[0], pic[1], questionKind == kMathDifference ? 0.5f : 1.0f, colour);
    } else {
      CTextFont::SetDefaultStyle();
      CTextFont::SetJustify(2);
      CTextFont::SetScale(japanese ? 1.25f : 1.5f);
      MGPrintText(at[0], at[1], answerText[i], colour);
    }
  }

  CTextFont::SetDefaultStyle();
  CTextFont::SetSize(3);
  At(-150.0f, -190.0f, at);
  // Minutes go in before seconds, both cut to whole numbers: 125.7 seconds left gives 2 and 5.
  CTextFont::PushNumberParam(std::trunc(timeLeft / 60.0f));
  CTextFont::PushNumberParam(std::trunc(std::fmod(std::trunc(timeLeft), 60.0f)));
  MGPrintKey(at[0], at[1], "MGMA_TIME", kBoard);
  const int32_t percent = ScorePercentage();
  const CColourRGBA& scoreColour = percent >= passPercentage ? kPass : kFail;
  if (const char* message = ChosenScoreMessage()) {
    At(60.0f, -190.0f, at);
    MGPrintKey(at[0], at[1], message, scoreColour);
  }
  At(240.0f, -190.0f, at);
  CTextFont::PushNumberParam(float(percent));
  MGPrintKey(at[0], at[1], "MGMA_SCORE", scoreColour);

  CTextFont::SetJustify(2);
  const int32_t language = CPreferences::s_record.textLanguage;
  CTextFont::SetSize(language == kLanguageJapanese || language == kLanguageRussian ? 2 : 1);
  At(-220.0f, 176.0f, at);
  MGPrintKey(at[0], at[1], "MGMA_SEL", kQuestion);
  MGPrintKey(at[0] + 150.0f * sx, at[1], "MGMA_GETINFO", kQuestion);
  MGPrintKey(at[0] + 300.0f * sx, at[1], "MGMA_EXIT", kQuestion);

  At(cursorX, cursorY, at);
  Centred(GetTexture(cursorTexture), at[0], at[1], 0.5f, kCursor);
  // Queued text is flushed before the dialog renders, so the dialog comes out on top of it.
  CTextFont::DrawQueuedText();
  if (dialog.open) dialog.Render();
}
