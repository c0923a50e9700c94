#pragma once
// The base of every camera the manager can make active, and the shake laid
// over the view after the controllers have placed it.
#include <cstdint>

#include "app/core/vector.h"
#include "app/core/name_hash.h"

struct UserInput;
struct CameraTransform;

class CameraController {
 public:
  CameraController() = default;
  virtual ~CameraController() = default;
  CameraController(const CameraController&) = delete;
  CameraController& operator=(const CameraController&) = delete;

  virtual void Enter() {}
  virtual void Leave() {}
  virtual void InitFromDefaults() {}
  virtual void InitFromCurrentView() { InitFromDefaults(); }
  virtual void ResetWithDirection(float x, float y, float z) {
    (void)x, (void)y, (void)z;
    InitFromDefaults();
  }
  virtual void ResetToPosition(float x, float y, float z, bool flag) {
    (void)x, (void)y, (void)z, (void)flag;
    InitFromDefaults();
  }
  // A controller without its own update hands the view back to the follow
  // camera at once.
  virtual void Process();
  // Selects the named shot set; null (or an empty name) goes back to the
  // controller's own choice. False when a controller with its own shots does
  // not know the name.
  bool SetButes(const char* shot) { return SetButesKey(shot ? ComputeNameHash(shot) : 0); }
  // The same by the name's key, as action-tree records hold it; 0 is none.
  virtual bool SetButesKey(HashID shot) {
    (void)shot;
    return true;
  }
  virtual bool HandleInput(const UserInput& event) {
    (void)event;
    return false;
  }
  // Moves the render camera's translation to `point`, rotation untouched.
  static void MoveTo(const CVector& point);
  // Puts the transform at `position` looking at `target`, level sideways;
  // its scale is left alone.
  static void BuildLookAtTransform(CameraTransform& t, const CVector& position,
                                   const CVector& target);
};

// The render camera's frame: rotation columns side, up and view direction,
// the translation and the scale (the 52-byte scene-graph transform).
struct CameraTransform {
  CVector side{-1.0f, 0.0f, 0.0f};
  CVector up{0.0f, 0.0f, 1.0f};
  CVector forward{0.0f, 1.0f, 0.0f};
  CVector position;
  float scale = 1.0f;
  CVector Rotate(const CVector& v) const { return v.x * side + v.y * up + v.z * forward; }
};

// Turns a transform by `degrees` about `axis` (made unit), on its own side
// (mode 1: the axis in its local frame) or the world's (mode 2); seen from
// above a positive turn about the vertical is counter-clockwise.
void RotateTransformAboutAxis(CameraTransform& t, const CVector& axis, float degrees, int mode);

struct CameraShake {
  uint8_t active = 0;
  CVector offset;
  float angles[3] = {0.0f, 0.0f, 0.0f};  // degrees, about the camera's own axes
  CameraTransform saved;

  void Init();
  void Start(uint8_t on);
  void SetOffset(float x, float y, float z) { offset = CVector(x, y, z); }
  void SetAngles(float a, float b, float c);
  void AddOffset(float x, float y, float z) { offset += CVector(x, y, z); }
  void AddAngles(float a, float b, float c);
  void Restore();
  void Apply();
};

float ApplyStickDeadZone(float value, float deadZone);
