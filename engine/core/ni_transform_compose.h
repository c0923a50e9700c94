#pragma once
// NiTransform::Compose written straight into a transform that is neither
// input, for the walks that place a whole tree: the same bits, no copy.
#include <cstring>

#include "engine/core/ni_transform.h"

void NiComposeTransformInto(const NiTransform& parent, const NiTransform& child, NiTransform& out);

// The rotation of a product a row at a time in four lanes, for transforms
// that keep nine row-major floats with at least three more after them: each
// lane takes the same products and sums, in the same order, as the one number
// it stands for, so the bits are those of the sums written out. `child` is
// read twelve floats on (the spare lane carries the next member along,
// unused); `out` is written ten floats on, in row order, so each row's spare
// lane lands on the next row's first number, and the last on the float after
// the rotation, which the caller writes afterwards.
inline void NiComposeRotationLanes(const float (&a)[3][3], const unsigned char* child,
                                   unsigned char* out) {
  typedef float Lanes __attribute__((vector_size(16)));
  Lanes b0, b1, b2;
  std::memcpy(&b0, child, sizeof b0);
  std::memcpy(&b1, child + 3 * sizeof(float), sizeof b1);
  std::memcpy(&b2, child + 6 * sizeof(float), sizeof b2);
  const Lanes row0 = a[0][0] * b0 + a[0][1] * b1 + a[0][2] * b2;
  const Lanes row1 = a[1][0] * b0 + a[1][1] * b1 + a[1][2] * b2;
  const Lanes row2 = a[2][0] * b0 + a[2][1] * b1 + a[2][2] * b2;
  std::memcpy(out, &row0, sizeof row0);
  std::memcpy(out + 3 * sizeof(float), &row1, sizeof row1);
  std::memcpy(out + 6 * sizeof(float), &row2, sizeof row2);
}
