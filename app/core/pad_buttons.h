#pragma once
// The pad's logical buttons and values, as every pad query takes them. The
// buttons are named for the pad control they read with the default masks.

enum PadButton : int {
  kPadDpadLeft = 0,
  kPadDpadRight = 1,
  kPadDpadUp = 2,
  kPadDpadDown = 3,
  kPadBack = 4,
  kPadStart = 5,
  kPadX = 6,
  kPadA = 7,
  kPadB = 8,
  kPadY = 9,
  kPadLeftTrigger = 10,
  kPadLeftShoulder = 11,
  kPadRightTrigger = 12,
  kPadRightShoulder = 13,
  kPadLeftThumb = 14,
  kPadRightThumb = 15,
  // The sticks after the dead zone.
  kPadLeftStickX = 16,
  kPadLeftStickY = 17,
  kPadRightStickX = 18,
  kPadRightStickY = 19,
};
