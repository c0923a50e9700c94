#pragma once
// Stands in for occlusion volumes until they are built: records each call.

class COcclusion {
 public:
  static void Init();
};
