#pragma once
// An actor description: the model file and its root's name, the clips (a KF
// file and a sequence index each, under numeric ids), how to get from one
// clip to another (blend at text keys, morph, cross-fade or a chain through
// other clips), layer groups and the two default transitions. Read from a
// line-based text form (old versions) or a binary form.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_ref_object.h"

class NiBinaryStream;

class NiKFMFile : public NiRefObject {
 public:
  static constexpr uint32_t NO_SEQUENCE = 0xFFFFFFFEu;
  static constexpr uint32_t MAX_CHAIN = 1000;

  enum TransitionType : uint32_t {
    BLEND = 0,
    MORPH = 1,
    CROSSFADE = 2,
    CHAIN = 3,
    DEFAULT_SYNC = 4,
    DEFAULT_NONSYNC = 5
  };
  enum Result : uint32_t {
    KFM_SUCCESS = 0,
    KFM_SEQUENCE_NOT_FOUND = 2,
    KFM_TRANSITION_NOT_FOUND = 3,
    KFM_WRONG_TRANSITION_TYPE = 4,
    KFM_NO_TEXT_KEYS = 6,
    KFM_CHAIN_TOO_LONG = 10,
    KFM_LAYER_GROUP_NOT_FOUND = 11,
    KFM_FILE_OPEN_FAILED = 13,
    KFM_PARSE_ERROR = 14,
    KFM_BAD_HEADER = 15,
    KFM_BYTE_ORDER_MISMATCH = 16
  };
  // Where a transition record lives: one of the two defaults, or its own.
  enum : uint32_t { STORED_DEFAULT_SYNC = 4, STORED_DEFAULT_NONSYNC = 5, STORED_OWN = 6 };

  struct TextKeyPair {
    NiFixedString m_kSrcKey;
    NiFixedString m_kDesKey;
  };
  struct ChainStep {
    uint32_t m_uiSequenceID = 0;
    float m_fDuration = 0.0f;  // -1: until the step's hand-over point
  };
  struct Transition {
    uint32_t m_eType = BLEND;
    float m_fDuration = 0.0f;
    std::vector<TextKeyPair> m_aTextKeyPairs;
    std::vector<ChainStep> m_aChainInfo;
    uint32_t m_uiStorage = STORED_OWN;
  };
  struct SequenceInfo {
    SequenceInfo() = default;
    SequenceInfo(const SequenceInfo&) = delete;
    SequenceInfo& operator=(const SequenceInfo&) = delete;
    ~SequenceInfo();
    uint32_t m_uiSequenceID = 0;
    NiFixedString m_kFilename;
    uint32_t m_uiAnimIndex = 0;
    std::map<uint32_t, Transition*> m_mapTransitions;  // own ones deleted with the entry
  };
  struct LayerMember {
    uint32_t m_uiSequenceID = 0;
    int32_t m_iPriority = 0;
    float m_fWeight = 0.0f;
    float m_fEaseInTime = 0.0f;
    float m_fEaseOutTime = 0.0f;
    uint32_t m_uiSynchronizeSequenceID = NO_SEQUENCE;
  };
  struct LayerGroup {
    uint32_t m_uiGroupID = 0;
    NiFixedString m_kName;
    std::vector<LayerMember> m_aMembers;
  };

  explicit NiKFMFile(const NiFixedString& baseDirectory = NiFixedString());
  ~NiKFMFile() override;

  Result ReadFile(const char* path);
  // The same over bytes in memory; `path` gives the base directory.
  Result ReadBuffer(const void* data, uint32_t size, const char* path);

  const NiFixedString& GetBaseDirectory() const { return m_kBaseDirectory; }
  void SetBaseDirectory(const NiFixedString& directory);
  const NiFixedString& GetModelPath();
  const NiFixedString& GetModelRoot() const { return m_kModelRoot; }
  void SetModelPath(const NiFixedString& path) { m_kModelPath = path; }
  void SetModelRoot(const NiFixedString& root) { m_kModelRoot = root; }
  NiFixedString GetSequenceFilename(uint32_t id) const;
  const SequenceInfo* GetSequence(uint32_t id) const;
  std::vector<uint32_t> GetSequenceIDs() const;
  Transition* GetTransition(uint32_t source, uint32_t destination) const;
  Result IsTransitionAllowed(uint32_t source, uint32_t destination, bool& allowed) const;
  Result AddSequence(uint32_t id, const NiFixedString& filename, uint32_t animIndex);
  Result SetTransition(uint32_t source, uint32_t destination, uint32_t type, float duration);
  Result AddChainStep(uint32_t source, uint32_t destination, uint32_t stepID, float duration);
  Result AddTextKeyPair(uint32_t source, uint32_t destination, const NiFixedString& srcKey,
                        const NiFixedString& desKey);
  Result AddLayerGroup(uint32_t id, const NiFixedString& name);
  Result AddLayerGroupMember(uint32_t group, uint32_t sequence, int32_t priority, float weight,
                             float easeIn, float easeOut, uint32_t synchronizeTo);
  const LayerGroup* GetLayerGroup(uint32_t id) const;
  bool IsChainValid(uint32_t source, uint32_t destination, const Transition* transition) const;
  const Transition& GetDefaultSyncTransition() const { return m_kDefaultSyncTrans; }
  const Transition& GetDefaultNonSyncTransition() const { return m_kDefaultNonSyncTrans; }

  // "a.b.c.d" as a<<24 | b<<16 | c<<8 | d.
  static uint32_t PackVersion(const char* text);

 private:
  Result Read(NiBinaryStream& stream, const char* path);
  Result ReadText(NiBinaryStream& stream);
  Result ReadBinary(NiBinaryStream& stream, uint32_t version);
  void ResolveChainDurations();
  void ExpandChain(uint32_t source, uint32_t destination, const Transition* transition,
                   std::vector<uint32_t>& list) const;
  Transition* StoreTransition(SequenceInfo& info, uint32_t destination, uint32_t type,
                              float duration);

  NiFixedString m_kBaseDirectory;
  NiFixedString m_kResolvedModelPath;
  NiFixedString m_kModelPath;
  NiFixedString m_kModelRoot;
  std::map<uint32_t, std::unique_ptr<SequenceInfo>> m_mapSequences;
  std::map<uint32_t, LayerGroup> m_mapLayerGroups;
  Transition m_kDefaultSyncTrans;
  Transition m_kDefaultNonSyncTrans;
};
using NiKFMFilePtr = NiPointer<NiKFMFile>;
