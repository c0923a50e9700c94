#pragma once
// Axis-aligned rectangle in the x-y plane. top is the larger y, bottom the
// smaller, as on the map seen from above.
#include "app/core/vector.h"

class CRect {
 public:
  // The empty rectangle: inside out, so that any real rectangle widens it.
  float left = 1000000.0f;
  float top = -1000000.0f;
  float right = -1000000.0f;
  float bottom = 1000000.0f;

  constexpr CRect() = default;
  constexpr CRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  bool IsEmpty() const { return left > right || bottom > top; }

  void ExpandToInclude(const CRect& r) {
    left = r.left < left ? r.left : left;
    right = r.right > right ? r.right : right;
    bottom = r.bottom < bottom ? r.bottom : bottom;
    top = r.top > top ? r.top : top;
  }
  void ExpandToIncludePoint(float x, float y) {
    left = x < left ? x : left;
    right = x > right ? x : right;
    bottom = y < bottom ? y : bottom;
    top = y > top ? y : top;
  }
  void ExpandToIncludePoint(const CVector2D& p) { ExpandToIncludePoint(p.x, p.y); }
  void ExpandToIncludePoint(const CVector& p) { ExpandToIncludePoint(p.x, p.y); }

  // Edges count as inside.
  bool IsPointInside(const CVector2D& p) const {
    return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top;
  }
  // Touching edges count as overlap.
  bool Overlaps(const CRect& o) const {
    return o.right >= left && o.left <= right && o.top >= bottom && o.bottom <= top;
  }
};

static_assert(sizeof(CRect) == 16);
