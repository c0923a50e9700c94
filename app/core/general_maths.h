#pragma once
// Small numeric helpers shared by gameplay code: angles (radians), clamps,
// interpolation and smoothing, 2D line tests, a quadratic solver and a string
// table lookup.

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kHalfPi = 0.5f * kPi;

// acos with the argument clamped: 0 for x >= 1, pi for x <= -1.
float SafeAcos(float x);
