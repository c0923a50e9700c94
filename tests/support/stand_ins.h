#pragma once
// Test controls of the recording stand-ins: what a stand-in answers, and
// what it was asked. Defined beside each stand-in; only tests declare them.
#include <cstdint>
#include <vector>

#include "peds/ped_services.h"
#include "hud/hud_services.h"
#include "frontend/front_end.h"
#include "story/story_services.h"
#include "render/zelko_main.h"
#include "render/objects/entity_draw.h"
#include "render/render_services.h"
#include "anim/am_manager.h"
#include "minigames/minigame_services.h"
#include "acttree/action_tree_services.h"

struct RwTexture;

// The main heap's largest free block as the memory tidy-up reads it (0: the
// heap's own figure).
void SetLargestFreeBlockOverride(uint32_t bytes);

// Texture dictionaries: what loading a dictionary file gives, the textures it
// holds. A file not named here loads as an empty dictionary when it exists in
// the data tree.
void SetInterimDictionaryFile(const char* file, const std::vector<RwTexture>& textures);

// peds
void SetInterimPlayerExists(bool exists);
// The ped bound to game controller 0 or 1; the player-control flag (on at start).
void SetInterimControllerPed(int32_t controller, CPed* ped);
void SetInterimPlayerControl(bool on);

// hud
void SetInterimHUDState(bool busy, bool fullScreenPage);

// story
// Stand-in control.
void SetInterimMissions(const std::vector<const char*>& names);

// render
// Stand-in fault injection for start-up tests.
void SetInterimApplicationFaults(bool createFails, bool initialiseFails);

// render
const std::vector<RecordedDraw>& InterimDrawList();
void ClearInterimDrawList();
// Stand-in control for tests.
void SetInterimCameraCreateFails(bool fails);
void SetInterimBeginRenderingFails(bool fails);
void SetInterimScreenTargetInUse(bool inUse);

// anim
// Packages handed out so far (stand-in bookkeeping), and their release.
int InterimLoadedPackageCount();
// Stand-in control: a package with these groups, and a description that
// LoadModelDescription finds by path (any case) with sockets of these names.
AM_AnimPackage* InterimCreateAnimPackage(const char* name, const std::vector<const char*>& groups);
AM_ModelDescription* InterimAddModelDescription(const char* path,
                                                const std::vector<const char*>& socketNames);

// minigames
// Stand-in control: whether a minigame runs and is active.
void SetInterimMinigame(bool running, bool active);

// acttree
// Stand-in control: the record FindButes gives for that path and type. The
// caller keeps it alive; ResetButesState forgets them all.
void InterimAddButes(const HashIDPath& path, HashID typeKey, void* record);

// world/streaming
void SetStreamingUpdateCostMs(double ms);

// render/objects: the entity draws recorded so far.
const std::vector<RecordedEntityDraw>& InterimEntityDraws();
void ClearInterimEntityDraws();
