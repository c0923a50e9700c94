// Text expansion, layout, queueing and drawing on the 640 x 480 virtual
// screen, reading the current text state of font.cpp.
#include <cstdio>
#include <cstring>

#include "frontend/font.h"
#include "frontend/front_end.h"
#include "frontend/text_database.h"
#include "app/core/frame_timer.h"
#include "app/core/preferences.h"
#include "camera/camera_manager.h"
#include "gameplay/game_clock.h"
#include "platform/log.h"
#include "render/objects/render_states.h"
#include "render/objects/rw_objects.h"
#include "render/render_services.h"

namespace {
// Queue records are packed one after another: a 28-byte LineHeader, the line's UTF-16 units, a
// zero unit, then padding to a multiple of 4. A line of 4 units takes 28 + 8 + 2 = 38 bytes,
// padded to 40. QueueLine writes this form and DrawQueue walks it, so a change to one must be
// matched in the other.
constexpr size_t kQueueSize = 1024;
constexpr size_t kLineHeaderSize = 28;
constexpr size_t kPrintCapacity = 2048;
constexpr int kRsTextureFilter = 9;
constexpr float kScreenW = 640.0f;
constexpr float kScreenH = 480.0f;
const CColourRGBA kOneShotBox{16, 16, 16, 160};

enum QueueFlags : uint8_t { kQShadow = 1, kQProportional = 2, kQItalic = 4, kQBold = 8 };

// The style a line had when it was queued. DrawQueue runs later, when the current text state may
// belong to another string, so the values needed for drawing travel with the line.
struct LineHeader {
  float x, y, scaleX, scaleY;
  CColourRGBA colour;
  float gap;
  int16_t font;
  uint8_t flags;
  uint8_t spare;
};
static_assert(sizeof(LineHeader) == kLineHeaderSize);

// Working state shared by layout, queue and title text. The lines in main are offsets into
// printText, so the two must be replaced together; the next LayoutString call overwrites both.
struct LayoutState {
  // Aligned because DrawQueue reads the text in place as 16-bit units.
  alignas(4) uint8_t queue[kQueueSize] = {};
  size_t used = 0;
  int lastFont = -1;
  TextLayout main;
  char16_t printText[kPrintCapacity] = {};
  char16_t expandSource[kPrintCapacity] = {};
  char titleKey[49] = {};
  float titleTime = 0.0f;
  float titleFade = 0.0f;
  bool titleFading = false;
  uint32_t printedThisFrame = 0;
};
LayoutState g_lay;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// "~c R G B~": the three numbers; false when the body is not a colour.
bool ParseColour(const char16_t* body, size_t length, uint8_t rgb[3]) {
  // The first digit must follow the c directly, as in "c200 0 0"; this also keeps other tokens
  // that start with c from being taken for colours.
  if (length < 2 || body[0] != u'c' || !IsDigit(body[1])) return false;
  size_t i = 1;
  for (int k = 0; k < 3; ++k) {
    while (i < length && body[i] == u' ') ++i;
    if (i >= length || !IsDigit(body[i])) return false;
    int v = 0;
    while (i < length && IsDigit(body[i])) {
      // Stops growing at four digits so a long run cannot overflow the int: 99999 is held at 9999
      // and then clamped to 255. The remaining digits are still skipped.
      if (v < 1000) v = v * 10 + (body[i] - u'0');
      ++i;
    }
    rgb[k] = static_cast<uint8_t>(v > 255 ? 255 : v);
  }
  return true;
}

// Black text ignores colour tokens, both when it is queued and when it is drawn.
bool IsBlack(const CColourRGBA& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// The width of a word from `i` to a space, newline or the end; `i` moves to
// where it stopped.
float WordWidth(const char16_t* t, int32_t* i) {
  float w = 0.0f;
  while (t[*i] && t[*i] != u' ' && t[*i] != u'\n') {
    if (t[*i] == u'~') {
      // A token is stepped over whole, so the spaces inside "~c200 0 0~" do not end the word.
      // Named glyphs add their width; colour and bold tokens add none. An unclosed tilde also
      // counts as zero width, which matches DrawQueue, where it is skipped.
      const int32_t end = text_detail::TokenEnd(t, *i);
      if (end < 0) {
        ++*i;
        continue;
      }
      const int g = text_detail::NamedGlyphIndex(t + *i + 1, size_t(end - *i - 1));
      if (g >= 0) w += CTextFont::GetGlyphWidth(g);
      *i = end + 1;
      continue;
    }
    w += CTextFont::GetGlyphWidth(t[*i] + kCharGlyphOffset);
    ++*i;
  }
  return w;
}

// Ends one line: places it by the current justification, updates the widest width and moves y down
// by one character height. The end offset is exclusive. Lines past the limit return early, so they
// do not enlarge the text box.
void CloseLine(TextLayout* L, int32_t start, int32_t end, float width, int gaps, bool wrapped,
               float* y) {
  const TextState& s = CTextFont::State();
  if (L->count >= kMaxLayoutLines) {
    if (L->count == kMaxLayoutLines)
      plat::Log("text layout: more than %d lines; the rest is not shown", kMaxLayoutLines);
    // One above the limit marks that the message was logged; LayoutText sets the count back to the
    // limit before it returns.
    L->count = kMaxLayoutLines + 1;  // logged once
    return;
  }
  TextLine& line = L->lines[L->count++];
  line.start = start;
  line.end = end;
  line.y = *y;
  line.gap = 0.0f;
  switch (s.justify) {
    case kJustifyCentre:
      line.x = L->x - width / 2.0f;
      break;
    case kJustifyRight:
      line.x = L->x - width;
      break;
    default:
      line.x = L->x;
      break;
  }
  // Full justification shares the room left over among the spaces of a wrapped line. With x 100,
  // width 180, wrapLeftX 300 and 4 gaps, each space grows by (300 - 280) / 4 = 5. Lines ended by a
  // newline or the end of the text keep their natural spacing.
  if (s.justify == kJustifyFull && wrapped && gaps > 0)
    line.gap = (s.wrapLeftX - (L->x + width)) / float(gaps);
  if (width > L->widest) L->widest = width;
  L->lineCount += 1.0f;
  *y += CTextFont::GetCharHeight();
}

void DrawQueue();

// Appends a header taken from the current text state. It does no room check; QueueLine has to make
// room first.
void WriteHeader(float x, float y, float gap) {
  const TextState& s = CTextFont::State();
  LineHeader h{};
  h.x = x;
  h.y = y;
  h.scaleX = s.scaleX;
  h.scaleY = s.scaleY;
  h.colour = s.colour;
  h.gap = gap;
  h.font = s.font;
  h.flags = static_cast<uint8_t>(((s.flags & kTextShadowPass) ? kQShadow : 0) |
                                 ((s.flags & kTextProportional) ? kQProportional : 0) |
                                 ((s.flags & kTextItalic) ? kQItalic : 0) |
                                 ((s.flags & kTextBold) ? kQBold : 0));
  std::memcpy(g_lay.queue + g_lay.used, &h, sizeof h);
  g_lay.used += sizeof h;
}

// Queues one laid-out line, preceded by its shadow or outline copies. Colour and bold tokens are
// also applied to the current state here, so a change made in one line is still in force when the
// next wrapped line writes its header.
void QueueLine(const char16_t* text, float x, float y, int32_t start, int32_t end, float gap) {
  TextState& s = CTextFont::State();
  // Lines of the former font are drawn before the first line of a new one is added.
  if (s.font != g_lay.lastFont && g_lay.used) DrawQueue();
  g_lay.lastFont = s.font;
  if (s.shadowSize != 0) {
    const CColourRGBA colour = s.colour;
    const int16_t size = s.shadowSize;
    const uint8_t flags = s.flags;
    s.colour = s.shadowColour;
    // Zero size ends the recursion: the copies queued below come back through this method and skip
    // this block. They go in before the line itself, so the line is drawn over them.
    s.shadowSize = 0;
    s.flags |= kTextShadowPass;
    const float dx = float(size) * CPreferences::s_scale2D[kScale2DX];
    const float dy = float(size) * CPreferences::s_scale2D[kScale2DY];
    // An outline is eight copies around the line, the centre left out; a plain shadow is one copy
    // down and to the right.
    if (flags & kTextOutline) {
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox)
          if (ox || oy) QueueLine(text, x + float(ox) * dx, y + float(oy) * dy, start, end, gap);
    } else {
      QueueLine(text, x + dx, y + dy, start, end, gap);
    }
    s.colour = colour;
    s.shadowSize = size;
    s.flags = flags;
  }
  // A line longer than a whole queue is cut to what one queue holds.
  const size_t most = (kQueueSize - kLineHeaderSize - 4) / 2;
  if (size_t(end - start) > most) {
    plat::Log("text: a line of %d characters is longer than a queue; cut to %zu", end - start,
              most);
    end = start + static_cast<int32_t>(most);
  }
  const size_t bytes = size_t(end - start) * 2;
  // 32 is the header's 28 bytes, 2 for the zero unit and up to 2 of padding. When that does not
  // fit, the queue is drawn, which empties it.
  if (kQueueSize - g_lay.used < 32 + bytes) DrawQueue();
  WriteHeader(x, y, gap);
  for (int32_t i = start; i < end; ++i) {
    const char16_t c = text[i];
    // The shadow pass leaves the state alone: it must keep the shadow colour, and a bold toggle
    // applied once per copy would upset the real line that follows.
    if (c == u'~' && !(s.flags & kTextShadowPass)) {
      const int32_t close = text_detail::TokenEnd(text, i);
      if (close > 0 && close <= end) {
        uint8_t rgb[3];
        const char16_t* body = text + i + 1;
        const size_t length = size_t(close - i - 1);
        if (length == 1 && body[0] == u'b')
          s.flags ^= kTextBold;
        else if (!IsBlack(s.colour) && ParseColour(body, length, rgb))
          s.colour = CColourRGBA{rgb[0], rgb[1], rgb[2], s.colour.a};
      }
    }
    // Tokens are copied too, since DrawQueue interprets them again to change style in the middle
    // of the line.
    std::memcpy(g_lay.queue + g_lay.used, &c, 2);
    g_lay.used += 2;
  }
  const char16_t zero = 0;
  std::memcpy(g_lay.queue + g_lay.used, &zero, 2);
  g_lay.used += 2;
  g_lay.used = (g_lay.used + 3) & ~size_t{3};
}

// Draws one glyph with the queued line's style. Glyphs without a character picture, slots without
// a texture and quads wholly off the virtual screen draw nothing; the caller advances x
// regardless, so the spacing holds.
void DrawGlyph(int glyph, float x, float y, const LineHeader& h) {
  const FontSlot& slot = CTextFont::Slot(h.font);
  if (h.font < 0 || h.font >= kFontSlotCount || !slot.texture) return;
  if (glyph == kFirstCharGlyph || glyph < 0 || glyph >= kGlyphTableSize) return;
  if (glyph < kFirstCharGlyph) return;  // button pictures come from the HUD
  const GlyphRect& r = slot.glyphs[glyph];
  const float w = float(r.right - r.left) * h.scaleX;
  const float ht = float(r.bottom - r.top) * h.scaleY;
  if (x >= kScreenW || y >= kScreenH || x + w <= 0.0f || y + ht <= 0.0f) return;
  const float slant = (h.flags & kQItalic) ? 4.0f * h.scaleX : 0.0f;
  DrawGlyphQuad(slot.texture.Get(), x, y, x + w, y + ht, float(r.left) * slot.invWidth,
                float(r.top) * slot.invHeight, float(r.right) * slot.invWidth,
                float(r.bottom) * slot.invHeight, h.colour, slant,
                static_cast<uint16_t>(glyph - kCharGlyphOffset));
}

// Draws the queued lines in order and empties the queue. The render states it changes and the
// current text state are put back afterwards, so it may be called in the middle of printing, as
// QueueLine does.
void DrawQueue() {
  if (g_lay.used == 0) return;
  static const int kSaved[] = {kRsZWrite,    kRsZTest, kRsVertexAlpha,  kRsSrcBlend,
                               kRsDestBlend, kRsFog,   kRsTextureFilter};
  int saved[7];
  for (int i = 0; i < 7; ++i) RwGetRenderState(kSaved[i], &saved[i]);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsTextureFilter, 2);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  // Measuring reads the current state; each line puts its own in.
  TextState keep = CTextFont::State();
  size_t at = 0;
  while (at + kLineHeaderSize <= g_lay.used) {
    LineHeader h;
    std::memcpy(&h, g_lay.queue + at, sizeof h);
    at += sizeof h;
    TextState& s = CTextFont::State();
    s.font = h.font;
    s.scaleX = h.scaleX;
    s.scaleY = h.scaleY;
    // Italic, bold and shadow are taken from the header instead; the state is set up just for
    // measuring glyph widths.
    s.flags = static_cast<uint8_t>((h.flags & kQProportional) ? kTextProportional : 0);
    const char16_t* text = reinterpret_cast<const char16_t*>(g_lay.queue + at);
    float x = h.x;
    bool bold = (h.flags & kQBold) != 0;
    int32_t i = 0;
    for (; text[i]; ++i) {
      const char16_t c = text[i];
      int glyph;
      if (c == u'~') {
        const int32_t close = text_detail::TokenEnd(text, i);
        if (close < 0) continue;
        const char16_t* body = text + i + 1;
        const size_t length = size_t(close - i - 1);
        // Moves to the closing tilde, and the loop's step then passes it. This must come before
        // the continue statements below, or the token's body would be drawn as text.
        i = close;
        uint8_t rgb[3];
        if (length == 1 && body[0] == u'b') {
          bold = !bold;
          continue;
        }
        if (ParseColour(body, length, rgb)) {
          // The new colour goes into the local header copy, so it lasts until the end of this
          // line. Alpha is kept, and shadows keep their own colour.
          if (!(h.flags & kQShadow) && !IsBlack(h.colour))
            h.colour = CColourRGBA{rgb[0], rgb[1], rgb[2], h.colour.a};
          continue;
        }
        glyph = text_detail::NamedGlyphIndex(body, length);
        if (glyph < 0) continue;
      } else if (c == u' ') {
        x += CTextFont::GetGlyphWidth(kFirstCharGlyph) + h.gap;
        continue;
      } else {
        glyph = c + kCharGlyphOffset;
      }
      DrawGlyph(glyph, x, h.y, h);
      // Bold is the same glyph drawn three times, at 0, 1 and 2 units to the right. The advance
      // stays that of the plain glyph, so bold does not change the measured width.
      if (bold) {
        DrawGlyph(glyph, x + 1.0f, h.y, h);
        DrawGlyph(glyph, x + 2.0f, h.y, h);
      }
      x += CTextFont::GetGlyphWidth(glyph);
    }
    // Passes the text and its zero unit, then rounds up just as QueueLine did, to land on the next
    // header.
    at += size_t(i + 1) * 2;
    at = (at + 3) & ~size_t{3};
  }
  CTextFont::State() = keep;
  for (int i = 0; i < 7; ++i) RwSetRenderState(kSaved[i], saved[i]);
  g_lay.used = 0;
}

// Draws at once and not through the queue, so a box drawn before its string's lines are queued
// lies beneath them.
void DrawBox(const TextBox& box, const CColourRGBA& colour) {
  SetImmediateTexture(nullptr);
  SetImmediateColour(colour.r, colour.g, colour.b, colour.a);
  DrawScreenQuad(box.top, box.bottom, box.left, box.right, 0.0f, 0.0f);
}

// Keeps one unit free for the terminator and stops silently when full; the caller compares lengths
// to notice a cut.
void AppendAscii(char16_t* dest, size_t capacity, size_t* o, const char* text) {
  for (; *text && *o + 1 < capacity; ++text)
    dest[(*o)++] = static_cast<char16_t>(static_cast<uint8_t>(*text));
}
}  // namespace

// --- Expansion ------------------------------------------------------------------------------

void CTextFont::FormatTimeOfDay(char* buffer, size_t size) {
  const int hours = CGameClock::GetHours();
  const int minutes = CGameClock::GetMinutes();
  // Twelve-hour clock: hour 0 gives 12 am, 12 gives 12 pm and 13 gives 1 pm.
  const int shown = hours == 0 || hours == 12 ? 12 : hours > 12 ? hours - 12 : hours;
  std::snprintf(buffer, size, hours < 12 ? "%d:%02d am" : "%d:%02d pm", shown, minutes);
}

// The amount is in cents: 12345 becomes "$123.45".
void CTextFont::FormatMoney(char* buffer, size_t size, int cents) {
  std::snprintf(buffer, size, "$%.2f", static_cast<double>(cents) / 100.0);
}

// Replaces value tokens with the pending parameters and returns the last unit written, or 0 for an
// empty result. The parameters are cleared on both ways out, so none is left over for the next
// text. Output is cut to fit, with the terminator included in the capacity.
char16_t CTextFont::ExpandText(char16_t* dest, size_t capacity, const char16_t* src) {
  if (!dest || capacity == 0) {
    text_detail::ClearParams();
    return 0;
  }
  if (!src) src = u"";
  if (src[0] == kMarkedUtf8) {
    TextValueToWide(src, g_lay.expandSource, kPrintCapacity);
    src = g_lay.expandSource;
  }
  size_t o = 0;
  bool cut = false;
  for (int32_t i = 0; src[i]; ++i) {
    if (o + 1 >= capacity) {
      cut = true;
      break;
    }
    if (src[i] != u'~') {
      dest[o++] = src[i];
      continue;
    }
    const int32_t close = text_detail::TokenEnd(src, i);
    if (close < 0) break;  // an unclosed token ends the text
    const char16_t* body = src + i + 1;
    const size_t length = size_t(close - i - 1);
    char out[64] = {};
    bool known = true;
    float number = 0.0f;
    auto bodyIs = [&](const char16_t* word) {
      size_t n = 0;
      while (word[n]) ++n;
      return n == length && std::memcmp(body, word, n * 2) == 0;
    };
    // "~z~" pads with zeros and "~Z~" with spaces, to width 2 unless digits follow: 7 gives "07"
    // for "~z~" and two spaces and a 7 for "~Z3~". A missing parameter leaves the token's place
    // empty.
    const bool zeroPad = length >= 1 && body[0] == u'z';
    const bool spacePad = length >= 1 && body[0] == u'Z';
    bool allDigits = length >= 1;
    for (size_t k = 1; k < length; ++k) allDigits = allDigits && IsDigit(body[k]);
    if ((zeroPad || spacePad) && allDigits) {
      int width = 2;
      if (length > 1) {
        width = 0;
        for (size_t k = 1; k < length && width < 100; ++k) width = width * 10 + (body[k] - u'0');
      }
      if (width > 40) width = 40;  // the output field holds no more
      if (text_detail::PopNumber(&number))
        std::snprintf(out, sizeof out, zeroPad ? "%0*d" : "%*d", width, static_cast<int>(number));
    } else if (bodyIs(u"tod")) {
      FormatTimeOfDay(out, sizeof out);
    } else if (bodyIs(u"$")) {
      if (text_detail::PopNumber(&number)) FormatMoney(out, sizeof out, static_cast<int>(number));
    } else if (bodyIs(u"f")) {
      if (text_detail::PopNumber(&number))
        std::snprintf(out, sizeof out, "%0.2f", static_cast<double>(number));
    } else if (bodyIs(u"i")) {
      if (text_detail::PopNumber(&number))
        std::snprintf(out, sizeof out, "%d", static_cast<int>(number));
    } else if (bodyIs(u"a")) {
      const char16_t* s = nullptr;
      if (text_detail::PopString(&s) && s) {
        char16_t wide[256];
        // The inserted string is copied straight to the output, so value tokens inside it are not
        // expanded. It is limited to 255 units.
        TextValueToWide(s, wide, sizeof wide / sizeof wide[0]);
        for (size_t k = 0; wide[k]; ++k) {
          if (o + 1 >= capacity) {
            cut = true;
            break;
          }
          dest[o++] = wide[k];
        }
      }
    } else if (bodyIs(u"n")) {
      dest[o++] = u'\n';
    } else if (bodyIs(u"B")) {
      // Adds no text; PrintString later draws the box and clears the request.
      text_detail::SetBoxOnce(true);
    } else {
      known = false;
    }
    if (known) {
      size_t before = o;
      AppendAscii(dest, capacity, &o, out);
      if (o - before < std::strlen(out)) cut = true;
    } else {
      // Unknown tokens are kept whole, tildes included. This is how colour, bold and named glyph
      // tokens reach the layout and drawing code.
      for (int32_t k = i; k <= close; ++k) {
        if (o + 1 >= capacity) {
          cut = true;
          break;
        }
        dest[o++] = src[k];
      }
    }
    if (cut) break;
    i = close;
  }
  if (cut) plat::Log("text: expansion longer than its %zu-unit buffer; cut", capacity);
  dest[o] = 0;
  text_detail::ClearParams();
  return o ? dest[o - 1] : 0;
}

// --- Layout ---------------------------------------------------------------------------------

void CTextFont::LayoutText(TextLayout* L, float x, float y, const char16_t* t, bool noWrap) {
  if (!L) return;
  const float space = GetGlyphWidth(kFirstCharGlyph);
  *L = TextLayout{};
  L->x = x;
  L->y = y;
  if (!t) return;
  const TextState& s = State();
  float limit;
  switch (s.justify) {
    case kJustifyCentre:
      limit = s.centreWidth;
      break;
    case kJustifyRight:
      limit = x - s.wrapRightX;
      break;
    default:
      limit = s.wrapLeftX - x;
      break;
  }
  float cy = y;
  int32_t lineStart = 0, lineEnd = 0;
  float lineWidth = 0.0f;
  int gaps = 0;
  bool hasWord = false;
  int32_t i = 0;
  for (;;) {
    const int32_t w0 = i;
    const float ww = WordWidth(t, &i);
    const int32_t w1 = i;
    const char16_t stop = t[i];
    // With limit 100, space 5 and words of 40, 50 and 30, the first two make 95; the third would
    // make 130, so it starts a new line. The first word of a line is accepted whatever its width,
    // so an overlong word sticks out instead of looping.
    if (hasWord && !noWrap && lineWidth + space + ww > limit) {
      CloseLine(L, lineStart, lineEnd, lineWidth, gaps, true, &cy);
      lineStart = w0;
      lineWidth = ww;
      gaps = 0;
    } else {
      if (hasWord) {
        lineWidth += space;
        ++gaps;
      }
      lineWidth += ww;
    }
    hasWord = true;
    // Set before the separator is passed, so the space at a break belongs to neither line.
    lineEnd = w1;
    if (stop == 0) {
      CloseLine(L, lineStart, lineEnd, lineWidth, gaps, false, &cy);
      break;
    }
    ++i;
    if (stop == u'\n') {
      CloseLine(L, lineStart, lineEnd, lineWidth, gaps, false, &cy);
      lineStart = i;
      lineWidth = 0.0f;
      gaps = 0;
      hasWord = false;
    }
  }
  if (L->count > kMaxLayoutLines) L->count = kMaxLayoutLines;
}

void CTextFont::LayoutString(float x, float y, const char16_t* text) {
  TextValueToWide(text, g_lay.printText, kPrintCapacity);
  LayoutText(&g_lay.main, x, y, g_lay.printText, false);
}

int CTextFont::CountLines(float x, float y, const char16_t* text) {
  LayoutString(x, y, text);
  return g_lay.main.count;
}

// Surrounds the text with a margin of 4. Justification and character height come from the current
// state, so it must still be the one the layout was made with.
TextBox CTextFont::GetTextBox(const TextLayout& L) {
  TextBox b;
  b.top = L.y - 4.0f;
  b.bottom = L.y + 4.0f + static_cast<float>(static_cast<int>(GetCharHeight() * L.lineCount));
  switch (State().justify) {
    case kJustifyRight:
      b.left = L.x - 4.0f - L.widest;
      b.right = L.x + 4.0f;
      break;
    case kJustifyCentre:
      b.left = L.x - 4.0f - L.widest / 2.0f;
      b.right = L.x + 4.0f + L.widest / 2.0f;
      break;
    default:
      b.left = L.x - 4.0f;
      b.right = L.x + 4.0f + L.widest;
      break;
  }
  return b;
}

TextBox CTextFont::GetStringExtent(float x, float y, const char16_t* text) {
  LayoutString(x, y, text);
  return GetTextBox(g_lay.main);
}

TextBox CTextFont::GetLastTextBox(const TextLayout* layout) {
  return GetTextBox(layout ? *layout : g_lay.main);
}
const TextLayout& CTextFont::LastLayout() { return g_lay.main; }

// --- Printing and drawing -------------------------------------------------------------------

void CTextFont::PrintString(float x, float y, const char16_t* text, bool keepStyle) {
  ++g_lay.printedThisFrame;
  TextState& s = State();
  if (!keepStyle) {
    s.colour = CColourRGBA{200, 0, 0, 255};
    SetSize(4);
  }
  LayoutString(x, y, text);
  const TextLayout& L = g_lay.main;
  if (s.flags & kTextBackground) {
    DrawBox(GetTextBox(L), s.boxColour);
  } else if (text_detail::BoxOnce()) {
    TextBox box = GetTextBox(L);
    box.bottom += 4.0f * CPreferences::s_scale2D[kScale2DY];
    DrawBox(box, kOneShotBox);
    text_detail::SetBoxOnce(false);
  }
  for (int32_t n = 0; n < L.count; ++n) {
    const TextLine& line = L.lines[n];
    QueueLine(g_lay.printText, line.x, line.y, line.start, line.end, line.gap);
  }
  if (s.flags & kTextUnderline) {
    const float h = GetCharHeight();
    const float w = GetStringWidth(g_lay.printText, true);
    const float u = text_detail::IsCJKLanguage() ? 1.0f : 4.0f;
    // The shadow rule goes first, one unit right and down, so the coloured rule covers it.
    DrawBox(TextBox{x + 1.0f, y + h + u + 1.0f, x + w + 1.0f, y + h + u + 2.0f}, s.shadowColour);
    DrawBox(TextBox{x, y + h + u, x + w, y + h + u + 1.0f}, s.colour);
  }
}

void CTextFont::PrintWithStyle(int styleIndex, const char16_t* text, float y) {
  const CFontSetup* style = GetFixedStyle(styleIndex);
  if (!style) return;
  ApplyStyle(*style);
  // A y of 0 means the style's own position. The applied style stays current afterwards.
  PrintString(style->x, y != 0.0f ? y : style->y, text, true);
}

void CTextFont::PrintWithCustomStyle(int index, const char16_t* text) {
  const CFontSetup* style = GetCustomStyle(index);
  if (!style) return;
  ApplyStyle(*style);
  PrintString(style->x, style->y, text, true);
}

void CTextFont::DrawQueuedText() { DrawQueue(); }

// Empties the queue without drawing it, so text from the last frame must have been drawn by then.
void CTextFont::ResetForFrame() {
  text_detail::ApplyDefaults();
  TextState& s = State();
  s.colour = CColourRGBA{128, 128, 128, 255};
  s.boxColour = CColourRGBA{128, 128, 128, 128};
  s.shadowSize = 0;
  g_lay.lastFont = -1;
  g_lay.used = 0;
  g_lay.printedThisFrame = 0;
}

uint32_t CTextFont::StringsPrintedThisFrame() { return g_lay.printedThisFrame; }

void text_detail::ResetLayout() {
  g_lay.used = 0;
  g_lay.printedThisFrame = 0;
  g_lay.lastFont = -1;
  g_lay.main = TextLayout{};
  g_lay.titleKey[0] = 0;
  g_lay.titleTime = g_lay.titleFade = 0.0f;
  g_lay.titleFading = false;
}

// --- Title text -----------------------------------------------------------------------------

void CTextFont::SetTitleText(const char* keyName, float showSeconds, float fadeSeconds) {
  std::snprintf(g_lay.titleKey, sizeof g_lay.titleKey, "%s", keyName ? keyName : "");
  g_lay.titleTime = showSeconds;
  g_lay.titleFade = fadeSeconds;
  g_lay.titleFading = false;
}

float CTextFont::GetTitleTimeLeft() { return g_lay.titleTime; }

void CTextFont::DrawTitleText() {
  // The exact test works because the countdown below clamps to 0.
  if (g_lay.titleTime == 0.0f) return;
  if (!g_lay.titleKey[0]) {
    g_lay.titleTime = 0.0f;
    return;
  }
  // The title text waits while a pause screen is up.
  if (IsFrontEndPauseShowing()) return;
  const bool screenFade = TheCamera.GetFadeState() == 2;
  // In this fade state the countdown is held, and the title dims with the camera's fade instead.
  if (!screenFade) {
    g_lay.titleTime -= kTimeStepUnitSeconds * CFrameTimer::m_timeStep;
    if (g_lay.titleTime < 0.0f) g_lay.titleTime = 0.0f;
  }
  const CFontSetup* style = GetFixedStyle(4);
  if (!style) return;
  float d = 1.0f;
  if (g_lay.titleTime < g_lay.titleFade && g_lay.titleFade > 0.0f) {
    const float f = (g_lay.titleFade - g_lay.titleTime) / g_lay.titleFade;
    // Fades slowly at first and then faster: with a 2 second fade and 0.5 left, f is 0.75 and d is
    // 1 - 0.5625 = 0.4375.
    d = 1.0f - f * f;
  }
  if (screenFade) {
    d *= 1.0f - TheCamera.fadeAlpha / 255.0f;
    if (d <= 0.003f) {
      g_lay.titleTime = 0.0f;
      return;
    }
  }
  struct Copy {
    float dx, dy;
    CColourRGBA colour;
  };
  // Drawn in this order, the centred copy comes last and lies on top of the eight shifted ones
  // that form its edge.
  static const Copy kCopies[9] = {
      {-1, -1, {235, 235, 235, 128}}, {-1, 0, {192, 192, 192, 128}}, {0, -1, {192, 192, 192, 128}},
      {-1, 1, {128, 128, 128, 192}},  {1, -1, {128, 128, 128, 192}}, {1, 0, {64, 64, 64, 192}},
      {0, 1, {64, 64, 64, 192}},      {1, 1, {16, 16, 16, 192}},     {0, 0, {166, 147, 63, 210}},
  };
  const char16_t* text = CTextDatabase::Lookup(g_lay.titleKey);
  for (const Copy& c : kCopies) {
    ApplyStyle(*style);
    // Shifting the wrap edge along with x keeps the limit of right-justified text the same for
    // each copy, so the copies break at the same words.
    State().wrapRightX = style->GetLineWidth() + c.dx;
    CColourRGBA colour = c.colour;
    colour.a = static_cast<uint8_t>(float(colour.a) * (d < 0.0f ? 0.0f : d > 1.0f ? 1.0f : d));
    SetTextColour(colour);
    PrintString(style->x + c.dx, style->y + c.dy, text, true);
  }
  DrawQueue();
}
