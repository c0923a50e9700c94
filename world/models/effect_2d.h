#pragma once
// A 2D-effect record (lights, particles and the like) of the model table's
// 2D-effect store. A model's effects form a chain through `next`.
#include <cstdint>

#include "app/core/vector.h"

struct RwTexture;

struct C2dEffect {
  CVector position;
  uint8_t colour[4] = {0, 0, 0, 0};
  RwTexture* textures[2] = {nullptr, nullptr};
  float ranges[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float values[3] = {0.0f, 0.0f, 0.0f};
  uint8_t byteA = 0;
  uint8_t byteB = 0;
  uint8_t byteC = 0;
  uint8_t flagD = 0;
  uint8_t effectFlags = 0;
  int16_t next = -1;  // store index of the next record of the chain

  // Gives both textures back; safe to call twice.
  void ReleaseTextures();
};
