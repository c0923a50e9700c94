#pragma once
// The conversation manager: one conversation at a time among up to eight
// peds. A start places the participants round an anchor and turns them to
// their centre, makes them mission peds, sets their targets, takes the follow
// camera and plays the dialog node on the leader; the end puts everything
// back. Participants are plain pointers: each must stay in the world until
// the conversation ends.
#include <cstdint>

#include "app/core/vector.h"

class CEntity;
class CPed;

constexpr int32_t kConversationMaxParticipants = 8;
constexpr int32_t kConversationTreeFileMax = 99;
constexpr const char* kConversationDefaultTree = "Act/dialog.act";
// The cinematic settings' distances while their attribute set is not read.
constexpr float kConversationMinDistance = 1.0f;
constexpr float kConversationMaxDistance = 2.5f;
constexpr float kConversationClearRadius = 8.0f;
// A participant's stance: its status and its mood.
constexpr int32_t kConversationListening = 0;
constexpr int32_t kConversationSpeaking = 1;
constexpr int32_t kConversationCheering = 2;
constexpr int32_t kConversationAggressive = 0;
constexpr int32_t kConversationDefensive = 1;
constexpr int32_t kConversationNeutral = 2;

// The text table a tree file's lines come from: the name after its last
// "\\" (or "/" after that) without its four-character extension.
void ConversationTextTableName(const char* treeFile, char* out, int32_t size);
// Where a participant goes so that it stands between `minDistance` and
// `maxDistance` of the anchor on the flat; false when it is already there.
bool ConversationPlacement(const CVector& anchor, const CVector& position, float minDistance,
                           float maxDistance, CVector* target);

class CConversationMgr {
 public:
  static bool IsActive() { return s_active; }
  static void ClearParticipants();
  // The index given, or 8 when the list is full (the ped is ignored).
  static int32_t AddParticipant(CPed* ped);
  static bool IsParticipant(const CPed* ped);
  static bool IsParticipantEntity(const CEntity* entity);
  static void SetMovePeds(bool on) { s_movePeds = on; }
  static void ForgetParticipantNode(const CPed* ped);
  // The stance of participant `index` (each starts listening and neutral);
  // false for an empty slot.
  static bool SetParticipantStance(int32_t index, int32_t status, int32_t mood);
  // A listed participant's stance; false for a ped not on the list.
  static bool GetStance(const CPed* ped, int32_t* status, int32_t* mood);
  // False when one runs already or no tree file is given; else the result of
  // playing the node on the leader (the conversation runs either way).
  static bool Start(const char* treeFile, const char* nodePath);
  static bool StartWithTwo(CPed* first, CPed* second, const char* treeFile, const char* nodePath);
  // Ends the active conversation; nothing when none runs.
  static void End();
  // Ends the conversation once the leader's controller has run out of nodes.
  static void Update();

  static int32_t GetParticipantCount();
  static CPed* GetParticipant(int32_t index);
  // Participants 0 and 1 turn to face each other (the dialog lines' hold).
  static void FaceEachOther();
  static int32_t GetCurrentSpeaker();
  static void SetCurrentSpeaker(int32_t speaker);
  static const CVector& GetCentre();
  static const char* GetTreeFile();
  static int32_t GetSavedCameraController();
  // Conversations started since the last reset (the demo's summary).
  static int32_t StartsCount();
  static uint64_t Hash(uint64_t h);

  static bool s_active;
  static bool s_movePeds;
};

// No conversation, no participants; peds are moved; the default tree.
void ResetConversationMgrState();
