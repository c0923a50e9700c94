/*
 * Multiplies 4 x 4 matrices stored by rows and finds a Catmull-Rom point as a weighted sum of four
 * control points.
 */
#include "app/core/catmull_rom.h"

Matrix44& Matrix44::operator*=(const Matrix44& b) {
  // Built aside because later columns still read the old row, and b may be this same matrix.
  float r[16];
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * b.m[k * 4 + col];
      r[row * 4 + col] = sum;
    }
  }
  for (int i = 0; i < 16; ++i) m[i] = r[i];
  return *this;
}

CVector CatmullRomPoint(const CVector& p0, const CVector& p1, const CVector& p2, const CVector& p3,
                        float t) {
  static constexpr float kBasis[4][4] = {
      {0.0f, 1.0f, 0.0f, 0.0f},
      {-0.5f, 0.0f, 0.5f, 0.0f},
      {1.0f, -2.5f, 2.0f, -0.5f},
      {-0.5f, 1.5f, -1.5f, 0.5f},
  };
  // At t = 0.5 the weights come to -0.0625, 0.5625, 0.5625 and -0.0625.
  const float powers[4] = {1.0f, t, t * t, t * t * t};
  float weight[4];
  for (int c = 0; c < 4; ++c) {
    weight[c] = powers[0] * kBasis[0][c] + powers[1] * kBasis[1][c] + powers[2] * kBasis[2][c] +
                powers[3] * kBasis[3][c];
  }
  return weight[0] * p0 + weight[1] * p1 + weight[2] * p2 + weight[3] * p3;
}
