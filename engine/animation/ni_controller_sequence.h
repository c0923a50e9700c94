#pragma once
// One animation clip: interpolators tagged with the scene object, property,
// controller and slot each animates, text keys, a key-time range, a cycle
// type, a frequency and a weight. A controller manager owns it, binds its
// interpolators into the blends of a subtree's controllers and updates it;
// the sequence keeps its own easing and transition state, maps global time
// to key time and pushes weight, ease and time into its blend entries.
#include <cfloat>
#include <cstdint>

#include "engine/animation/ni_blend_interpolator.h"
#include "engine/animation/ni_interp_controller.h"
#include "engine/animation/ni_text_keys.h"
#include "engine/core/ni_containers.h"
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"

class NiAVObject;
class NiAVObjectPalette;
class NiControllerManager;
class NiControllerSequence;
class NiObjectNET;

// Accepts the text key whose text is the very pooled string it was made for.
class NiTextKeyMatcher : public NiRefObject {
 public:
  explicit NiTextKeyMatcher(const NiFixedString& text) : m_kMatchText(text) {}
  virtual bool IsKeyMatch(const NiFixedString& text);
  const NiFixedString& GetLastMatchedText() const { return m_kLastMatchedText; }

 protected:
  NiFixedString m_kLastMatchedText;
  NiFixedString m_kMatchText;
};

class NiControllerSequence : public NiObject {
  NiDeclareRTTI;

 public:
  enum AnimState : uint32_t {
    INACTIVE = 0,
    ANIMATING = 1,
    EASING_IN = 2,
    EASING_OUT = 3,
    TRANSITION_SOURCE = 4,
    TRANSITION_DEST = 5,
    MORPH_SOURCE = 6,
  };
  enum CycleType : uint32_t { LOOP = 0, REVERSE = 1, CLAMP = 2 };
  // Every time member uses it for "not yet known".
  static constexpr float UNSET = -FLT_MAX;

  struct ControlledItem {
    NiPointer<NiInterpolator> m_spInterpolator;
    NiPointer<NiInterpController> m_spInterpCtlr;
    NiBlendInterpolator* m_pkBlendInterp = nullptr;
    uint8_t m_ucBlendIdx = NiBlendInterpolator::INVALID_INDEX;
  };
  struct ItemTag {
    NiFixedString m_kAVObjectName;
    NiFixedString m_kPropertyType;
    NiFixedString m_kCtlrType;
    NiFixedString m_kCtlrID;
    NiFixedString m_kInterpolatorID;
  };
  class StateCallback {
   public:
    virtual ~StateCallback() = default;
    virtual void OnStateChanged(NiControllerSequence* sequence, AnimState state) = 0;
  };

  NiControllerSequence() = default;
  explicit NiControllerSequence(const NiFixedString& name, uint32_t arraySize = 12,
                                uint32_t arrayGrowBy = 12);
  ~NiControllerSequence() override;
  static NiObject* CreateObject();

  // --- Members ---
  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }
  uint32_t GetArraySize() const { return m_kItems.size(); }
  uint32_t GetArrayGrowBy() const { return m_uiArrayGrowBy; }
  const ControlledItem& GetItem(uint32_t i) const { return m_kItems[i]; }
  const ItemTag& GetTag(uint32_t i) const { return m_kTags[i]; }
  float GetWeight() const { return m_fWeight; }
  void SetWeight(float weight) { m_fWeight = weight; }
  NiTextKeyExtraData* GetTextKeys() const { return m_spTextKeys; }
  void SetTextKeys(NiTextKeyExtraData* keys) { m_spTextKeys = keys; }
  uint32_t GetCycleType() const { return m_uiCycleType; }
  void SetCycleType(uint32_t type) { m_uiCycleType = type; }
  float GetFrequency() const { return m_fFrequency; }
  void SetFrequency(float f) { m_fFrequency = f; }
  float GetBeginKeyTime() const { return m_fBeginKeyTime; }
  float GetEndKeyTime() const { return m_fEndKeyTime; }
  void SetKeyTimes(float begin, float end) {
    m_fBeginKeyTime = begin;
    m_fEndKeyTime = end;
  }
  float GetLastTime() const { return m_fLastTime; }
  float GetWeightedLastTime() const { return m_fWeightedLastTime; }
  float GetLastScaledTime() const { return m_fLastScaledTime; }
  float GetTimeOffset() const { return m_fOffset; }
  float GetPinnedTime() const { return m_fPinnedTime; }
  float GetEndTime() const { return m_fEndTime; }
  NiControllerManager* GetOwner() const { return m_pkOwner; }
  void SetOwner(NiControllerManager* owner) { m_pkOwner = owner; }
  AnimState GetState() const { return m_eState; }
  NiControllerSequence* GetSyncPartner() const { return m_pkPartnerSequence; }
  const NiFixedString& GetAccumRootName() const { return m_kAccumRootName; }
  void SetAccumRootName(const NiFixedString& name) { m_kAccumRootName = name; }
  NiAVObject* GetAccumRoot() const { return m_pkAccumRoot; }
  uint32_t GetPreservedValue() const { return m_uiPreserved; }

  // The array does not own the callbacks; each is told once per change.
  void AddStateCallback(StateCallback* callback);
  void RemoveStateCallback(StateCallback* callback);

  // --- Playing ---
  bool Activate(int priority, bool startOver, float weight, float easeInTime,
                NiControllerSequence* timeSync, bool transition);
  bool Deactivate(float easeOutTime, bool transition);
  void Update(float time, bool updateInterpolators);
  bool BlendFromPose(NiControllerSequence* destination, float duration, float destinationTime,
                     int priority, float sourceWeight, float destinationWeight,
                     NiControllerSequence* timeSync);
  bool BlendFromPoseAtKey(NiControllerSequence* destination, float duration, const char* keyName,
                          int priority, float sourceWeight, float destinationWeight,
                          NiControllerSequence* timeSync);
  bool BeginMorph(NiControllerSequence* destination, float duration, int priority,
                  float sourceWeight, float destinationWeight);
  float ComputeSequenceTime(float time, bool remember);
  float MapMorphTime(NiControllerSequence* other, float otherTime);
  bool CanSyncTo(const NiControllerSequence* other) const;
  float FindKeyTime(NiTextKeyMatcher* matcher) const;
  float GetKeyTime(const NiFixedString& text) const;
  float FindTimeOfNextKey(NiTextKeyMatcher* matcher, float time);
  float GetTimeOfNextKey(const NiFixedString& text, float time);

  // --- Binding ---
  // The index filled, or -1 when the arrays are full and cannot grow.
  int32_t AddInterpolator(NiInterpolator* interpolator, const ItemTag& tag);
  // False only when a controller cannot make a blend interpolator.
  bool BindInterpolators(NiAVObject* root);
  void ReleaseControllers();
  // Empties the array and appends every top-level sequence of the file.
  static bool LoadSequencesFromFile(const char* path,
                                    NiVector<NiPointer<NiControllerSequence>>& sequences);
  static NiControllerSequence* CastStreamObject(const NiStream& stream, uint32_t index);

  // --- Records ---
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void ProcessClone(NiCloningContext& context) override;

 private:
  void SetState(AnimState state) { m_eState = state; }
  void Announce();
  void RegisterWithBlends(int priority);
  void UnregisterFromBlends();
  void SetBlendValues(float weight, float easeFactor, float time);
  bool SetUpMultiTargetController(NiAVObject* root, NiAVObjectPalette* palette);
  void SortItems();
  void GrowArrays(uint32_t size);
  void ConvertOldItems();
  bool AddItemsFromController(const char* targetText, NiInterpController* controller);
  // Names from the palette and the items of older files; the manager asks
  // for it before binding, whichever object the stream links first.
  void FinishLoadedItems();
  friend class NiControllerManager;

  NiFixedString m_kName;
  uint32_t m_uiArrayGrowBy = 0;
  NiVector<ControlledItem> m_kItems;
  NiVector<ItemTag> m_kTags;
  float m_fWeight = 1.0f;
  NiPointer<NiTextKeyExtraData> m_spTextKeys;
  uint32_t m_uiCycleType = LOOP;
  float m_fFrequency = 1.0f;
  float m_fBeginKeyTime = FLT_MAX;
  float m_fEndKeyTime = -FLT_MAX;
  float m_fLastTime = UNSET;
  float m_fWeightedLastTime = UNSET;
  float m_fLastScaledTime = UNSET;
  NiControllerManager* m_pkOwner = nullptr;
  AnimState m_eState = INACTIVE;
  NiVector<StateCallback*> m_kCallbacks;
  float m_fOffset = UNSET;
  float m_fStartTime = UNSET;
  float m_fEndTime = UNSET;
  float m_fPinnedTime = UNSET;
  NiControllerSequence* m_pkPartnerSequence = nullptr;
  NiPointer<NiStringPalette> m_spStringPalette;
  NiFixedString m_kAccumRootName;
  NiAVObject* m_pkAccumRoot = nullptr;
  uint32_t m_uiPreserved = 0;
  // Only between loading and linking: the file's version and, for older
  // files, how many controllers the items wait for.
  uint32_t m_uiLoadVersion = 0;
  // Palette offsets of each tag until linking turns them into names.
  NiVector<uint32_t> m_kTagOffsets;
};

// The stream loaders of the sequence and the controller manager.
void NiRegisterControllerSequenceLoaders();
