#pragma once
// Stands in for the entity matrix link list until it is built: records each call.

class CMatrixLinkList {
 public:
  static void Init();
};
