#include "camera/camera_provider.h"

#include "camera/camera_manager.h"

float CameraProvider::LodDistanceMultiplier() { return TheCamera.GetLodDistanceMultiplier(); }
