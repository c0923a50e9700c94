#pragma once
// Stands in for occlusion volumes until it is built: records each call.

class COcclusion {
 public:
  static void Init();
};
