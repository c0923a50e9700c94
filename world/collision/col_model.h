#pragma once
// Stands in for collision models until they are built: counts the models
// alive and records the built-in models' set-up and shutdown.
#include <cstdint>

class CColModel {
 public:
  CColModel();
  ~CColModel();
  CColModel(const CColModel&) = delete;
  CColModel& operator=(const CColModel&) = delete;
  static void InitialiseBuiltInModels();
  // Collision models alive now.
  static int32_t LiveCount();
};
void ShutdownBuiltInColModels();
