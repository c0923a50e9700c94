#pragma once
// Lists that population, ambient traffic and spawners choose models from:
// weighted index lists (CObjectNumbersInfo) drawn in proportion to their
// weights, and use-counted model lists (CObjectModelInfo) filled by scanning
// the model table, whose choices take the least-used model from a random
// starting point. Draws use the game's 15-bit random stream. Main thread only.
#include <cstdint>

constexpr int32_t kObjectNumbersMax = 12;

class CObjectNumbersInfo {
 public:
  CObjectNumbersInfo() = default;
  virtual ~CObjectNumbersInfo() = default;
  // How many weights the subclass uses (at most 12).
  virtual int32_t GetCount() const = 0;

  // "total w0 w1 ...": a weight that does not parse counts as 0.
  void Parse(const char* text);
  // values[0] is the total, values[1..GetCount()] the weights.
  void SetFromInts(const int32_t* values, int32_t count);
  void CopyFrom(const CObjectNumbersInfo& other);
  // An index drawn in proportion to the weights; -1 with a zero total or when
  // the weights do not reach the draw.
  int32_t PickWeighted() const;

  int32_t total = 0;
  uint8_t weights[kObjectNumbersMax] = {};
  uint32_t weightCount = 0;

 protected:
  int32_t Count() const;  // GetCount kept inside the weight array
  void SetWeight(int32_t i, uint8_t value);
};

struct CObjectModelItem {
  int32_t modelIndex;
  int32_t useCount;
};

class CObjectModelInfo {
 public:
  CObjectModelInfo() = default;
  virtual ~CObjectModelInfo();
  CObjectModelInfo(const CObjectModelInfo&) = delete;
  CObjectModelInfo& operator=(const CObjectModelInfo&) = delete;
  virtual bool IsWanted(int32_t modelIndex, int32_t filter) const = 0;

  void Reserve(uint32_t newCapacity, bool setCount);
  void Fill(int32_t filter);
  void Rebuild(int32_t filter);
  void AddModel(int32_t modelIndex);
  void AddUse(int32_t modelIndex);
  void RemoveUse(int32_t modelIndex);
  int32_t Find(int32_t modelIndex) const;  // item position or -1

  int32_t useTotal = 0;
  CObjectModelItem* items = nullptr;
  uint32_t capacity = 0;
  uint32_t itemCount = 0;

 protected:
  // The least-used candidate from a random start over items [0, end): a
  // candidate must be below the best use count so far (starting at 100).
  template <typename Accept>
  int32_t LeastUsed(uint32_t end, Accept accept) const;
  void Append(int32_t modelIndex);
};

// What the choices read of the models that their owners keep (ambient
// vehicle types and limits, ped factions, sexes, sizes, last use, unique
// groups, statistics records and living peds). Unset members answer "none".
struct ModelListQueries {
  int32_t (*ambientType)(int32_t model) = nullptr;
  int32_t (*ambientLimit)(int32_t model) = nullptr;
  int32_t (*faction)(int32_t model) = nullptr;
  bool (*isFemale)(int32_t model) = nullptr;
  int32_t (*bodySize)(int32_t model) = nullptr;
  int32_t (*lastUsedTime)(int32_t model) = nullptr;
  int32_t (*uniqueStatus)(int32_t model) = nullptr;
  // Living peds of the model's unique group, counted up to `limit`.
  int32_t (*livingInUniqueGroup)(int32_t model, int32_t limit) = nullptr;
  // The model's statistics record: whether any key field is set, and whether
  // one of them equals `key`.
  bool (*hasStatsKeys)(int32_t model) = nullptr;
  bool (*statsKeyMatches)(int32_t model, uint32_t key) = nullptr;
};
void SetModelListQueries(const ModelListQueries& queries);

class CVehicleModelsInfo : public CObjectModelInfo {
 public:
  bool IsWanted(int32_t modelIndex, int32_t type) const override;
  int32_t ChooseVehicleModel(int32_t excludedWhenUsed, int32_t excluded) const;
};

constexpr int32_t kAnyBodySize = 5;
class CPedModelsInfo : public CObjectModelInfo {
 public:
  bool IsWanted(int32_t modelIndex, int32_t faction) const override;
  // Sex filter: 0 any, 1 no female models, 2 female models only.
  int32_t ChoosePedModel(int32_t sexFilter, int32_t bodySize, bool ignoreUnique) const;
  int32_t ChoosePedModelFiltered(bool flagA, bool flagB, bool ignoreUnique) const;
  int32_t ChoosePedModelByStatsKey(uint32_t key) const;

 private:
  bool PassesUniqueCheck(int32_t model) const;
};
