#pragma once
// What the weapons' first-person pass calls while it is listed: a track that
// draws the held weapon again over the world.

class FirstPersonRenderCallback {
 public:
  virtual ~FirstPersonRenderCallback() = default;
  virtual void Render() = 0;
};
