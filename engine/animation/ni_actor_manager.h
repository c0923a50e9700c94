/*
 * Callers pick a sequence by id with SetDesiredSequence and pass the time to Update; the getters
 * then show how far the change has come. The map from id to sequence holds the counted references,
 * while the current and next sequences are raw pointers kept beside their ids. A transition in
 * progress is described by a state, a start and an end time, and for a chain also by the lists of
 * hops left. Predicted events wait as records in a list, and registrations describe events by the
 * same kind, id and matcher fields.
 */
#pragma once
// Plays one animated character described by an actor file: it holds the
// model, a controller manager on the actor root and the character's
// sequences by id, moves towards the wanted sequence with the transition the
// file prescribes, and predicts when sequences start, stop and reach text
// keys so that a listener hears of them when they come due.
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "engine/animation/ni_bone_lod_controller.h"
#include "engine/animation/ni_controller_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/animation/ni_kfm_file.h"
#include "engine/core/ni_ref_object.h"

class NiAVObject;
class NiCloningContext;
class NiStream;

class NiActorManager : public NiRefObject {
 public:
  static constexpr uint32_t INVALID_SEQUENCE_ID = NiKFMFile::NO_SEQUENCE;
  // A new CallbackRegistration starts with this id, while a new EventRecord starts with
  // INVALID_SEQUENCE_ID, so the two constants play different parts and should not be swapped.
  static constexpr uint32_t ANY_SEQUENCE_ID = 0xFFFFFFFFu;
  static constexpr float UNSET = NiControllerSequence::UNSET;

  // Unscoped with a fixed 32-bit type, so the values convert without a cast to the uint32_t kinds
  // that registrations, records and queries take. Each value has its own method in CallbackObject.
  enum EventType : uint32_t {
    EVENT_ACTIVATED = 0,
    EVENT_DEACTIVATED = 1,
    EVENT_TEXT_KEY = 2,
    EVENT_END_KEY = 3
  };
  enum TransitionState : uint32_t {
    NO_TRANSITION = 0,
    BLENDING = 1,
    MORPHING = 2,
    CROSSFADING = 3
  };

  // All four notifications are pure virtual, so a listener has to implement even those it ignores.
  // Each one gets two times, the manager's current time and the time of the event itself, which
  // can differ when an update steps past the event.
  class CallbackObject {
   public:
    virtual ~CallbackObject() = default;
    virtual void OnActivated(NiActorManager* manager, uint32_t id, float currentTime,
                             float eventTime) = 0;
    virtual void OnDeactivated(NiActorManager* manager, uint32_t id, float currentTime,
                               float eventTime) = 0;
    virtual void OnTextKey(NiActorManager* manager, uint32_t id, const NiFixedString& text,
                           NiTextKeyMatcher* matcher, float currentTime, float eventTime) = 0;
    virtual void OnEndKey(NiActorManager* manager, uint32_t id, float currentTime,
                          float eventTime) = 0;
  };

  // Counted, because the manager keeps registrations through NiPointer; the matcher is counted as
  // well, so a caller may drop its own reference after registering.
  class CallbackRegistration : public NiRefObject {
   public:
    uint32_t m_eKind = EVENT_ACTIVATED;
    uint32_t m_uiSequenceID = ANY_SEQUENCE_ID;
    NiPointer<NiTextKeyMatcher> m_spMatcher;
  };

  // The record owns a reference to its matcher and a text of its own, so a copy taken out of the
  // queue stays usable after its list node is reused.
  struct EventRecord {
    float m_fTime = 0.0f;
    uint32_t m_eKind = EVENT_ACTIVATED;
    uint32_t m_uiSequenceID = INVALID_SEQUENCE_ID;
    NiPointer<NiTextKeyMatcher> m_spMatcher;
    NiFixedString m_kText;
    uint64_t m_uiSerial = 0;  // tells a record apart after a listener touched the queue
  };

  // Timing of one hop between two sequences of a chain. The transition is a raw pointer without a
  // reference, so a hop must not be kept longer than the object that owns the transition.
  struct ChainStepTiming {
    float m_fBegin = 0.0f;
    float m_fTransitionStart = 0.0f;
    float m_fTransitionEnd = 0.0f;
    float m_fSourceKeyTime = 0.0f;
    NiFixedString m_kSourceName;
    NiFixedString m_kDestinationName;
    const NiKFMFile::Transition* m_pkTransition = nullptr;
    uint32_t m_uiSourceID = INVALID_SEQUENCE_ID;
    uint32_t m_uiDestinationID = INVALID_SEQUENCE_ID;
  };
  // Result filled in by ComputeTransitionTiming through its reference parameter. The text key pair
  // is an uncounted pointer too, while the hops are held by value and can be copied freely.
  struct TransitionTiming {
    float m_fDestinationKeyTime = 0.0f;
    float m_fEndOffset = 0.0f;
    float m_fHandOverKeyTime = 0.0f;
    float m_fChainTime = 0.0f;
    const NiKFMFile::TextKeyPair* m_pkPair = nullptr;
    std::vector<ChainStepTiming> m_aHops;
  };

  // Null when loading was asked for and failed.
  static NiActorManager* Create(NiKFMFile* kfm, const char* kfmPath, bool cumulative,
                                bool loadFiles = true, NiStream* stream = nullptr);
  NiActorManager(NiKFMFile* kfm, bool cumulative);
  ~NiActorManager() override;
  // A member-wise copy would share the raw sequence pointers and the listener with the first
  // manager; Clone is the way to get a second one.
  NiActorManager(const NiActorManager&) = delete;
  NiActorManager& operator=(const NiActorManager&) = delete;

  bool LoadModelAndSequences(NiStream* stream);
  bool ChangeModelRoot(NiAVObject* root);
  bool LoadAllSequences(NiStream* stream);
  bool LoadSequence(uint32_t id, NiStream& stream, bool loadFile);
  bool AddSequence(uint32_t id, NiControllerSequence* sequence);
  void RemoveSequence(uint32_t id);
  NiControllerSequence* GetSequence(uint32_t id) const;
  uint32_t FindSequenceID(const char* name) const;

  bool SetDesiredSequence(uint32_t id);
  // This is the wanted sequence, not the playing one: during a transition it can differ from
  // GetCurrentAnimation.
  uint32_t GetDesiredSequence() const { return m_uiTargetID; }
  uint32_t GetCurrentAnimation() const { return m_uiCurrentID; }
  uint32_t GetNextAnimation() const { return m_uiNextID; }
  NiControllerSequence* GetCurrentSequence() const { return m_pkCurrentSequence; }
  uint32_t GetTransitionState() const { return m_eTransitionState; }
  bool IsChainActive() const { return m_bChainActive; }
  float GetTransitionStartTime() const { return m_fTransitionStart; }
  float GetTransitionEndTime() const { return m_fTransitionEnd; }
  float GetCurrentTime() const { return m_fCurrentTime; }
  float GetNextEventTime() const { return m_fNextEventTime; }
  // Hands out the live list, not a copy, so iterators into it should not be held across calls that
  // may change the queue, such as Update.
  const std::list<EventRecord>& GetEventQueue() const { return m_kEvents; }

  void Update(float time);
  void Reset();
  NiActorManager* Clone(NiCloningContext* context = nullptr);

  // Registrations survive Reset; a listener is not owned.
  void SetCallbackObject(CallbackObject* listener) { m_pkListener = listener; }
  CallbackObject* GetCallbackObject() const { return m_pkListener; }
  void RegisterCallback(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher = nullptr);
  void UnregisterCallback(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher = nullptr);
  uint32_t GetCallbackCount() const { return uint32_t(m_kRegistrations.size()); }

  // Sequences played beside the current one, outside the transitions.
  bool ActivateLayer(uint32_t id, int priority, float weight, float easeInTime);
  bool DeactivateLayer(uint32_t id, float easeOutTime);

  float GetNextEventTime(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher);
  float GetNextActivationTime(uint32_t id);
  float GetNextDeactivationTime(uint32_t id);
  float GetNextTextKeyTime(uint32_t id, NiTextKeyMatcher* matcher);
  float GetNextEndKeyTime(uint32_t id);

  // Outside callers leave depth at 0; MakeChainStepTiming takes a depth as well, so the nesting
  // level can be passed along when one hop needs timing of its own.
  bool ComputeTransitionTiming(uint32_t source, uint32_t destination,
                               const NiKFMFile::Transition* transition, float sourceKeyTime,
                               float handOverKeyTime, TransitionTiming& timing, uint32_t depth = 0);
  const NiKFMFile::TextKeyPair* ChooseTextKeyPair(uint32_t source,
                                                  const NiKFMFile::Transition* transition,
                                                  float keyTime, float& handOver);

  NiKFMFile* GetKFMFile() const { return m_spKFMFile; }
  NiAVObject* GetModelRoot() const { return m_spModelRoot; }
  NiControllerManager* GetControllerManager() const { return m_spManager; }
  NiBoneLODController* GetBoneLODController() const { return m_spBoneLOD; }

 private:
  // What WalkChain reports about one member of a chain. Both activation times start at UNSET, so a
  // time that was not found can be told from a real time of 0, whereas the key times simply start
  // at 0.
  struct ChainPoint {
    float m_fActivation = UNSET;
    float m_fDeactivation = UNSET;
    float m_fKeyTime = 0.0f;  // the member's key time when it takes over
    float m_fHandOver = 0.0f;
    bool m_bMore = false;
  };
  bool WalkChain(uint32_t id, ChainPoint& point);
  // keyTime and runningTime are references, so their values can be carried from one hop to the
  // next while a chain is laid out.
  bool MakeChainStepTiming(uint32_t source, uint32_t destination, float value, float& keyTime,
                           float& runningTime, ChainStepTiming& hop, uint32_t depth);
  void RebuildEventQueue();
  void AddEvent(uint32_t kind, uint32_t id, NiTextKeyMatcher* matcher);
  void RecycleEvents(std::list<EventRecord>::iterator first, std::list<EventRecord>::iterator last);
  void ProcessEvents();
  void Notify(uint32_t kind, uint32_t id);
  void PruneLayers();
  bool IsLayered(uint32_t id) const;
  void SetManager(NiControllerManager* manager);

  // Members are destroyed in reverse order of declaration, so this reference to the actor file is
  // let go after the other members, unless the destructor releases it sooner.
  NiPointer<NiKFMFile> m_spKFMFile;
  NiPointer<NiAVObject> m_spModelRoot;
  NiPointer<NiControllerManager> m_spManager;
  NiPointer<NiBoneLODController> m_spBoneLOD;
  // Held without a reference: whoever owns the listener has to keep it alive or call
  // SetCallbackObject with null before destroying it.
  CallbackObject* m_pkListener = nullptr;
  uint32_t m_uiTargetID = INVALID_SEQUENCE_ID;
  float m_fCurrentTime = UNSET;
  // FLT_MAX stands for no event ahead: ordinary times compare below it, so nothing looks due.
  float m_fNextEventTime = FLT_MAX;
  bool m_bQueueDirty = false;
  bool m_bBlendPending = false;
  uint32_t m_eTransitionState = NO_TRANSITION;
  // Start and end begin at different marks: with FLT_MAX as the start, an ordinary time still lies
  // before the transition.
  float m_fTransitionStart = FLT_MAX;
  float m_fTransitionEnd = UNSET;
  float m_fHandOverKeyTime = UNSET;
  NiFixedString m_kDestinationKey;
  uint32_t m_uiCurrentID = INVALID_SEQUENCE_ID;
  // Raw pointer that goes with m_uiCurrentID, as m_pkNextSequence goes with m_uiNextID. The
  // counted reference sits in m_kSequences, so code that erases or replaces an entry there must
  // deal with these pointers as well.
  NiControllerSequence* m_pkCurrentSequence = nullptr;
  uint32_t m_uiNextID = INVALID_SEQUENCE_ID;
  NiControllerSequence* m_pkNextSequence = nullptr;
  float m_fChainStepTime = UNSET;
  // The chain's hops still to play, first in front; vectors keep their room
  // from one chain to the next.
  std::vector<uint32_t> m_kChainIDs;
  std::vector<float> m_kChainDurations;
  std::vector<uint32_t> m_kWalkIDs;  // scratch of WalkChain
  std::vector<float> m_kWalkDurations;
  bool m_bChainActive = false;
  bool m_bCumulative = false;
  std::map<uint32_t, NiPointer<NiControllerSequence>> m_kSequences;
  std::vector<NiPointer<CallbackRegistration>> m_kRegistrations;
  std::list<EventRecord> m_kEvents;
  // List nodes can be spliced between this list and m_kEvents without allocating or moving a
  // record, which is why both are lists and not vectors.
  std::list<EventRecord> m_kSpareEvents;  // nodes kept for the next queue
  std::vector<EventRecord> m_kDelivered;  // due now and already heard
  // Source for the serials in EventRecord; at 64 bits it does not wrap in practice, so serials
  // stay distinct.
  uint64_t m_uiNextSerial = 0;
  std::vector<uint32_t> m_kLayered;
  NiPointer<NiTextKeyMatcher> m_spEndMatcher;
};
using NiActorManagerPtr = NiPointer<NiActorManager>;
