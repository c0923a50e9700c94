// The scalpel's cuts: a press near a start or resume dot begins a cut; with
// the button held, each dot the cursor comes close to along the line cuts
// the segment to it. Straying far from the cut reports one bad move.
#include <cmath>
#include <initializer_list>

#include "app/core/pad.h"
#include "minigames/classes/class_biology.h"

namespace {
// Follows the scalpel along dotted lines from frame to frame. While no cut is active, TryCut looks
// for a dot to start from and StartCutAt makes it the head; after that StepLine moves the head
// from dot to dot and marks segments in segmentCut. ReleaseLine ends a cut but leaves the cut
// segments, so ResumeDots can find where to go on. TryCut returns true once every line is done.
constexpr float kStartReach = 30.0f;
constexpr float kStepReach = 10.0f;
constexpr float kStray = 70.0f;
constexpr float kTrailStep = 2.0f;

// Segment d joins dot d to Next(d). A loop therefore has as many segments as dots, the last one
// leading back to dot 0, while an open line has one fewer.
struct LineShape {
  int32_t n;
  bool loop;
  int32_t Segments() const { return loop ? n : n - 1; }
  int32_t Next(int32_t d) const { return d + 1 < n ? d + 1 : (loop ? 0 : -1); }
  int32_t Prev(int32_t d) const { return d > 0 ? d - 1 : (loop ? n - 1 : -1); }
};

LineShape ShapeOf(const ClassBiology& g, int32_t l) {
  int32_t n = g.dotCount[l];
  n = n < 0 ? 0 : (n > kBioMaxDots ? kBioMaxDots : n);
  return LineShape{n, g.lineKind[l] == 1};
}
}  // namespace

int32_t ClassBiology::CutSegments(int32_t l) const {
  const LineShape s = ShapeOf(*this, l);
  int32_t c = 0;
  for (int32_t j = 0; j < s.Segments(); ++j) c += segmentCut[l][j] ? 1 : 0;
  return c;
}

// On an open line these are the outer ends of what is still uncut: with 10 dots and segments 0 to
// 2 cut, 3 and 9. On a loop they are the two dots where cut meets uncut, so an untouched loop
// gives none.
bool ClassBiology::ResumeDots(int32_t l, int32_t* forward, int32_t* backward) const {
  const LineShape s = ShapeOf(*this, l);
  *forward = *backward = -1;
  if (s.n < 2) return false;
  if (!s.loop) {
    for (int32_t d = 0; d <= s.n - 2 && *forward < 0; ++d)
      if (!segmentCut[l][d]) *forward = d;
    for (int32_t d = s.n - 1; d >= 1 && *backward < 0; --d)
      if (!segmentCut[l][d - 1]) *backward = d;
  } else {
    // Starting from the last segment lets a boundary at dot 0 be noticed.
    bool previous = segmentCut[l][s.n - 1];
    int32_t changes = 0;
    for (int32_t d = 0; d < s.n && changes < 2; ++d) {
      if (segmentCut[l][d] == previous) continue;
      previous = segmentCut[l][d];
      (changes++ == 0 ? *forward : *backward) = d;
    }
  }
  return *forward >= 0 || *backward >= 0;
}

void ClassBiology::StartCutAt(int32_t l, int32_t dot) {
  cutting = true;
  reached[l][dot] = true;
  head[l] = dot;
  lineDirection[l] = 0;
}

void ClassBiology::TouchCut(const BioPoint& at) {
  if (!cutSound) {
    PlayBankSound(2);
    cutSound = 1;
  }
  if (!cutEffect) cutEffect = SpawnScreenEffect("BioCut", CVector(at.x, at.y, 0.0f), 0);
}

bool ClassBiology::RecordTrail(const BioPoint& headDot) {
  // trailCount is the index of the newest point, not a count; -1 means empty.
  if (trailCount < 0) {
    trail[0] = headDot;
    trailCount = 0;
    return false;
  }
  if (BioDistance(cursor, trail[trailCount]) <= kTrailStep) return false;
  if (trailCount + 1 >= kBioTrailPoints) {
    trailCount = -1;
    return true;
  }
  trail[++trailCount] = cursor;
  return false;
}

// One line's part of a cut step; true when a step was made this frame.
bool ClassBiology::StepLine(int32_t l) {
  const LineShape s = ShapeOf(*this, l);
  if (s.n < 2) return false;
  const int32_t c = CutSegments(l);
  int32_t& h = head[l];
  h = h < 0 ? 0 : (h >= s.n ? s.n - 1 : h);
  if (BioDistance(cursor, dots[l][h]) < kStepReach && cutEffect)
    MoveScreenEffect(cutEffect, CVector(cursor.x, cursor.y, 0.0f));
  if (lineDone[l]) return false;
  // With one segment left, both its ends are resume dots. Moving the head to the one being
  // approached would leave no step to make, so the head stays put.
  if (s.Segments() - c != 1) {
    int32_t f = -1, b = -1;
    ResumeDots(l, &f, &b);
    for (int32_t d : {f, b}) {
      if (d < 0 || BioDistance(cursor, dots[l][d]) > kStartReach) continue;
      h = d;
      reached[l][d] = true;
      lineDirection[l] = 0;
    }
  }
  const auto step = [&](int32_t to, int32_t segment, int32_t dir) {
    lineStarted[l] = true;
    reached[l][to] = true;
    segmentCut[l][segment] = true;
    lineDirection[l] = dir;
    h = to;
    trailCount = -1;
    // A successful step allows the next stray to be reported again.
    badMoveLatch = false;
  };
  const int32_t next = s.Next(h);
  if (next >= 0 && BioDistance(cursor, dots[l][next]) < kStepReach) {
    TouchCut(dots[l][next]);
    // Once a direction is set, the cut cannot turn back until it is reset to 0.
    if (!segmentCut[l][h] && (lineDirection[l] == 0 || lineDirection[l] == 1)) {
      step(next, h, 1);
      return true;
    }
  } else {
    const int32_t prev = s.Prev(h);
    if (prev >= 0 && BioDistance(cursor, dots[l][prev]) < kStepReach) {
      TouchCut(dots[l][prev]);
      // Going backwards, the segment has the number of the dot being reached: from head 5 to dot 4
      // cuts segment 4.
      if (!segmentCut[l][prev] && (lineDirection[l] == 0 || lineDirection[l] == -1)) {
        step(prev, prev, -1);
        return true;
      }
    }
  }
  if (BioDistance(cursor, dots[l][h]) > kStray) {
    cutSound = 0;
    if (!badMoveLatch) badMove = badMoveLatch = true;
  } else if (RecordTrail(dots[l][h])) {
    // The trail filled up without a step, so either direction is open again.
    lineDirection[l] = 0;
    for (int32_t d = 0; d < s.n; ++d) reached[l][d] = false;
  }
  return false;
}

bool ClassBiology::TryCut() {
  const int32_t lines = lineCount < 0 ? 0 : (lineCount > kBioMaxLines ? kBioMaxLines : lineCount);
  if (!cutting) {
    for (int32_t l = 0; l < lines; ++l) {
      const LineShape s = ShapeOf(*this, l);
      if (lineDone[l] || s.n < 2) continue;
      if (lineStarted[l]) {
        int32_t f = -1, b = -1;
        ResumeDots(l, &f, &b);
        for (int32_t d : {f, b})
          if (d >= 0 && BioDistance(cursor, dots[l][d]) <= kStartReach) StartCutAt(l, d);
      } else if (!s.loop) {
        if (BioDistance(cursor, dots[l][0]) <= kStartReach)
          StartCutAt(l, 0);
        else if (BioDistance(cursor, dots[l][s.n - 1]) <= kStartReach)
          StartCutAt(l, s.n - 1);
      } else {
        int32_t best = -1;
        float bestDistance = 0.0f;
        for (int32_t d = 0; d < s.n; ++d) {
          const float dist = BioDistance(cursor, dots[l][d]);
          // A fresh loop may be started at any dot; the nearest one in reach wins, the earlier on
          // a tie.
          if (reached[l][d] || dist > kStartReach || (best >= 0 && dist >= bestDistance)) continue;
          best = d;
          bestDistance = dist;
        }
        if (best >= 0) StartCutAt(l, best);
      }
    }
  } else {
    // At most one segment is cut per call, across all lines.
    for (int32_t l = 0; l < lines; ++l)
      if (StepLine(l)) break;
  }
  bool all = true;
  for (int32_t l = 0; l < lines; ++l) {
    const LineShape s = ShapeOf(*this, l);
    if (!lineDone[l] && CutSegments(l) == s.Segments()) {
      lineDone[l] = true;
      // Another line needs its own start.
      cutting = false;
    }
    all = all && lineDone[l];
  }
  if (!all) return false;
  StartPadVibration(0, 250, 24, true);
  cutSound = 0;
  KillScreenEffects(0);
  cutEffect = nullptr;
  return true;
}

void ClassBiology::ReleaseLine(int32_t l) {
  cutting = false;
  trailCount = -1;
  if (l < 0 || l >= kBioMaxLines) return;
  const LineShape s = ShapeOf(*this, l);
  for (int32_t j = 0; j < s.Segments(); ++j) {
    if (segmentCut[l][j]) continue;
    // Frees a start dot that led to no cut; otherwise the loop search in TryCut would skip it.
    reached[l][j] = false;
    const int32_t n = s.Next(j);
    if (n >= 0) reached[l][n] = false;
  }
}

// Depends on lineCount being set already; head, direction and trail are left alone.
void ClassBiology::ClearCutLines() {
  for (int32_t l = 0; l < lineCount && l < kBioMaxLines; ++l) {
    lineStarted[l] = false;
    lineDone[l] = false;
    for (int32_t d = 0; d < kBioMaxDots; ++d) reached[l][d] = segmentCut[l][d] = false;
  }
}
