// Stands in for the animated-model system until it is built: records each
// call from start-up, the game update and memory purges; keeps packages with
// their groups (no animations) and model descriptions with their sockets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/core/name_hash.h"

class RwClumpModel;

// One animation group of a package: streaming reads its name, reference
// count and loaded byte.
struct AM_AnimGroupEntry {
  char name[32] = {};
  uint16_t refCount = 0;
  uint8_t loaded = 0;
};

// An animation package loaded with a hierarchy. The stand-in keeps its name,
// its groups and no animations.
struct AM_AnimPackage {
  char name[64] = {};
  int32_t animationCount = 0;
  std::vector<AM_AnimGroupEntry> groups;
  int32_t GetGroupCount() const { return static_cast<int32_t>(groups.size()); }
};

// A socket of an animated-model description: kind 0 or 1, a position and a
// rotation quaternion (x, y, z, w).
struct AM_ModelSocket {
  HashID nameKey = 0;
  int32_t kind = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The animated-model description of a model. The manager owns it; records
// only point at it.
struct AM_ModelDescription {
  char path[128] = {};
  std::vector<AM_ModelSocket> sockets;
  RwClumpModel* boundClump = nullptr;
  uint8_t boundWithSkin = 0;
};
struct AM_Model {
  int32_t created = 0;
};

class AM_Manager {
 public:
  static int Initialise();
  static void CacheHierarchy(const char*);
  static int LoadModelList(const char*);
  static int LoadModelFile(const char*);
  static int RegisterAnimation(AM_AnimPackage*, int, const void*);
  static int CreateModel(AM_Model*, int, const void*, int, bool);
  static void Update();
  static void EndFrame();
  static void Shutdown();
  // Error codes: 0 ok, 22 missing argument.
  static int LoadHierarchy(bool fromName, const char* name, AM_AnimPackage** outPackage,
                           const void* stream);

  // Reference counting of animation groups. A bad package or index is logged
  // and refused, as is a release of a group without references.
  static void AddAnimGroupRef(AM_AnimPackage* package, int localIndex);
  static void ReleaseAnimGroup(AM_AnimPackage* package, int localIndex, bool flag = false);

  // 0 and the description in `out`; 22 for a null path, 29 when there is none.
  static int LoadModelDescription(const char* path, AM_ModelDescription** out, const void* unused);
  // Ties the description to a clump, or unties it with null. 22 for an
  // unknown description.
  static int BindModelToClump(AM_ModelDescription* description, RwClumpModel* clump, bool bindSkin);
};

// The socket with that name key and its index, or null (index -1).
const AM_ModelSocket* FindModelSocket(const AM_ModelDescription* description, HashID key,
                                      int32_t* outIndex);
const AM_ModelSocket* GetModelSocket(const AM_ModelDescription* description, int32_t index);

bool FindAnimationByName(const AM_AnimPackage* package, const char* name, int* outIndex);
void CompactAnimationMemory(bool aggressive);
void ResetAnimationState();
// Streaming and the model records reach packages and descriptions through
// the world's hooks.
void InstallAnimationHooks();
