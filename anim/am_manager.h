#pragma once
// Services of the animated-model system used by start-up, the game update
// and memory purges.
#include <cstdint>
#include <cstddef>

// An animation package loaded with a hierarchy. The stand-in keeps its name
// and no animations.
struct AM_AnimPackage {
  char name[64] = {};
  int32_t animationCount = 0;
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
};


bool FindAnimationByName(const AM_AnimPackage* package, const char* name, int* outIndex);
void CompactAnimationMemory(bool aggressive);
// Packages handed out so far (stand-in bookkeeping), and their release.
int InterimLoadedPackageCount();
void ResetInterimAnimation();
