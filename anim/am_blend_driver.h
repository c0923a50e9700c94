#pragma once
// Procedural motion that bends a sampled pose: drivers whose influence fades
// in and out, and the groups that mix the drivers acting on one joint or one
// IK effector into a single transform for it.
#include <cstdint>

#include "acttree/core/type_id.h"
#include "app/core/vector.h"
#include "engine/core/ni_quaternion.h"
#include "engine/core/ni_transform.h"

class CPhysical;
class BlendDriverGroup;
struct AM_IKEffector;
struct AM_RenObj;

class SimpleRefCounted {
 public:
  virtual ~SimpleRefCounted() = default;
  void AddRef() { ++refCount_; }
  // Destroys the object when the count falls to 0 or below.
  void Release();
  int RefCount() const { return refCount_; }

 protected:
  // How a dead object goes away: pooled kinds return to their pool.
  virtual void Destroy() { delete this; }

 private:
  int refCount_ = 0;
};

// Driver weight states.
enum : int {
  kBlendOff = 0,
  kBlendOn = 1,
  kBlendingIn = 2,
  kBlendingOut = 3,
};

class IBlendDriver {
 public:
  virtual bool IsA(TypeId type) const = 0;
  virtual ~IBlendDriver() = default;
  virtual void Initialise() = 0;
  virtual void Update(float dt) = 0;
  virtual void GetMatrix(NiTransform& out) const = 0;
  virtual NiQuaternion GetRotation() const = 0;
  virtual CVector GetPosition() const = 0;
  virtual void SetReferenceMatrix(const NiTransform& matrix) = 0;
  virtual float GetWeight() const = 0;
  virtual void SetTargetWeight(float w) = 0;
  virtual void SetKind(int kind) = 0;
  virtual int GetKind() const = 0;
  virtual void SetBlendInTime(float s) = 0;
  virtual float GetBlendInTime() const = 0;
  virtual void SetBlendOutTime(float s) = 0;
  virtual float GetBlendOutTime() const = 0;
  virtual bool IsActive() const = 0;
  virtual int BlendIn() = 0;
  virtual int BlendOut() = 0;
  virtual int GetState() const = 0;
  virtual void SetState(int state) = 0;
  virtual void SetReady(bool ready) = 0;
  virtual void OnAdded() = 0;

  // Reference handling goes through the counted base.
  virtual void AddDriverRef() = 0;
  virtual void ReleaseDriverRef() = 0;
  virtual void SetOwnerGroup(BlendDriverGroup* group) = 0;
  virtual bool IsReady() const = 0;
};

class BlendDriverBasic : public IBlendDriver, public SimpleRefCounted {
 public:
  static TypeId GetTypeId();
  bool IsA(TypeId type) const override { return type == GetTypeId(); }
  void Initialise() override {}
  void Update(float dt) override;
  void GetMatrix(NiTransform&) const override {}
  NiQuaternion GetRotation() const override { return NiQuaternion(1.0f, 0.0f, 0.0f, 0.0f); }
  CVector GetPosition() const override { return CVector(); }
  void SetReferenceMatrix(const NiTransform&) override {}
  float GetWeight() const override { return weight_; }
  void SetTargetWeight(float w) override { targetWeight_ = w; }
  void SetKind(int kind) override { kind_ = kind; }
  int GetKind() const override { return kind_; }
  void SetBlendInTime(float s) override { blendInTime_ = s; }
  float GetBlendInTime() const override { return blendInTime_; }
  void SetBlendOutTime(float s) override { blendOutTime_ = s; }
  float GetBlendOutTime() const override { return blendOutTime_; }
  bool IsActive() const override { return state_ == kBlendOn || state_ == kBlendingIn; }
  int BlendIn() override;
  int BlendOut() override;
  int GetState() const override { return state_; }
  void SetState(int state) override;
  void SetReady(bool ready) override { ready_ = ready; }
  void OnAdded() override {}

  void AddDriverRef() override { AddRef(); }
  void ReleaseDriverRef() override { Release(); }
  void SetOwnerGroup(BlendDriverGroup* group) override { owner_ = group; }
  bool IsReady() const override { return ready_; }
  BlendDriverGroup* OwnerGroup() const { return owner_; }
  float BlendTimer() const { return timer_; }

 protected:
  // Puts the weight in place at once, as a driver's own start does.
  void SetWeightNow(float w) { weight_ = w; }

 private:
  BlendDriverGroup* owner_ = nullptr;
  bool ready_ = false;
  int kind_ = 0;
  float blendInTime_ = 0.1f;
  float blendOutTime_ = 0.1f;
  float timer_ = 0.0f;
  float targetWeight_ = 1.0f;
  float weight_ = 0.0f;
  int state_ = kBlendingIn;
};

class BlendDriverGroup {
 public:
  static constexpr int kSlots = 8;
  // The previous position's mark for "none".
  static constexpr float kInvalidPosition = 3.4028235e38f;

  explicit BlendDriverGroup(AM_RenObj* model = nullptr) : model_(model) {}
  virtual ~BlendDriverGroup();
  BlendDriverGroup(const BlendDriverGroup&) = delete;
  BlendDriverGroup& operator=(const BlendDriverGroup&) = delete;

  virtual void Apply(bool apply) = 0;
  // The target's current animated transform.
  virtual void GetBaseMatrix(NiTransform& out) const = 0;

  // The slot index the driver sits in; BlendIn's result when newly added;
  // 8 when every slot is taken.
  int AddDriver(IBlendDriver* driver);
  void RemoveDriver(IBlendDriver* driver);
  void RemoveAll();
  void Reset();
  // Once per reset.
  void Update(float dt);
  void Process();
  void Mix();

  void SetModel(AM_RenObj* model) { model_ = model; }
  AM_RenObj* Model() const { return model_; }
  void Enable() { enabled_ = true; }
  bool Enabled() const { return enabled_; }
  bool HasDrivers() const { return hasDrivers_; }
  IBlendDriver* Driver(int slot) const {
    return slot >= 0 && slot < kSlots ? drivers_[slot] : nullptr;
  }
  // Whether any slot holds a driver now (HasDrivers is as of the last update).
  bool HoldsDriver() const { return held_ != 0; }
  const NiQuaternion& CombinedRotation() const { return rotation_; }
  const CVector& CombinedPosition() const { return position_; }
  const CVector& PreviousPosition() const { return previousPosition_; }
  uint32_t PreviousTimeMs() const { return previousTimeMs_; }
  int ApplyCount() const { return applyCount_; }

 protected:
  AM_RenObj* model_ = nullptr;

 private:
  void Drop(int slot);

  IBlendDriver* drivers_[kSlots] = {};
  // Slots in use: a ped's groups are reset every frame and most hold none.
  int held_ = 0;
  bool updated_ = false;
  bool enabled_ = false;
  bool hasDrivers_ = false;
  NiQuaternion rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  CVector position_;
  CVector previousPosition_{kInvalidPosition, kInvalidPosition, kInvalidPosition};
  uint32_t previousTimeMs_ = 0;
  int applyCount_ = 0;
};

// Drives one joint of a ped's instance; optionally the ped follows the
// driven root.
class JointBlendDriverGroup : public BlendDriverGroup {
 public:
  JointBlendDriverGroup(AM_RenObj* model = nullptr, CPhysical* ped = nullptr, int32_t joint = 0)
      : BlendDriverGroup(model), ped_(ped), joint_(joint) {}
  void Apply(bool apply) override;
  void GetBaseMatrix(NiTransform& out) const override;
  void FollowRoot();

  void SetPed(CPhysical* ped) { ped_ = ped; }
  void SetJoint(int32_t joint) { joint_ = joint; }
  int32_t Joint() const { return joint_; }
  void SetFollow(bool follow) { follow_ = follow; }

 private:
  CPhysical* ped_;
  int32_t joint_;
  bool follow_ = false;
};

// Drives one IK effector of the instance.
class IKBlendDriverGroup : public BlendDriverGroup {
 public:
  IKBlendDriverGroup(AM_RenObj* model = nullptr, AM_IKEffector* effector = nullptr)
      : BlendDriverGroup(model), effector_(effector) {}
  void Apply(bool apply) override;
  void GetBaseMatrix(NiTransform& out) const override;
  void SetEffector(AM_IKEffector* effector) { effector_ = effector; }

 private:
  AM_IKEffector* effector_;
};

// A transform of scale 1 from a rotation and a position.
NiTransform TransformFromQuaternion(const NiQuaternion& rotation, const CVector& position);
