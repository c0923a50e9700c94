#pragma once
// The game's operations on engine frame transforms (rotation, translation,
// uniform scale): combining turns and moves into a frame by mode, and the
// point and inverse helpers.
#include "app/core/vector.h"
#include "engine/core/ni_transform.h"

// How a transform is combined into a destination.
enum : int {
  kTransformReplace = 0,     // dst = src
  kTransformLocalFrame = 1,  // dst = dst * src: src applies first, in dst's own frame
  kTransformWorldFrame = 2,  // dst = src * dst: src applies last, turning dst's translation too
};

// Any other mode is refused with a log line and dst left alone.
void ApplyTransform(NiTransform& dst, const NiTransform& src, int mode);
// Combines a turn of `degrees` about the axis by the right-hand rule (scale 1,
// no translation). A zero axis gives no turn.
void ApplyAxisAngleTransform(NiTransform& dst, const CVector& axis, float degrees, int mode);
inline void RotateTransformAboutAxis(NiTransform& dst, const CVector& axis, float degrees,
                                     int mode) {
  ApplyAxisAngleTransform(dst, axis, degrees, mode);
}
// Combines a pure translation (identity rotation, scale 1).
void ApplyTranslationTransform(NiTransform& dst, const CVector& position, int mode);

// t.translation + t.scale * (t.rotation * p)
CVector ApplyNiTransformToPoint(const NiTransform& t, const CVector& p);

// dst rotation = inverse of src's by cofactors (a zero determinant taken as
// 1); dst translation = -(dst rotation * src translation); dst scale left as
// it was. src and dst may be the same transform.
void InvertAffineTransform(const NiTransform& src, NiTransform& dst);
