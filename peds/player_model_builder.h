#pragma once
// The player's model is put together from the worn clothing: six part models
// loaded by name through the reserved "generic" model record, their textures
// gathered into the ped model's dictionary, and a new clump on a copy of the
// base model's frames swapped into the live ped.
#include <cstdint>

#include "app/core/name_hash.h"
#include "engine/core/ni_av_object.h"

class CClothingInventory;
class RwClumpModel;
class CEntity;
class TexDictionary;
class NiRenderedTexture;

// The part keys in slot order (head, torso, left wrist, right wrist, legs,
// feet); 0 leaves the part out. Cutscene keys for a cutscene object.
void ChoosePlayerModelParts(const CClothingInventory& wardrobe, bool cutscene, HashID (&keys)[6]);
// The held tattoos' keys in wardrobe order; the count.
int32_t ChoosePlayerTattoos(const CClothingInventory& wardrobe, HashID (&keys)[40]);

namespace ModelBuilder {
// Appends the dictionary's textures (copies, by role: diffuse, normal map,
// specular map; only the first when `single`) to `palette`, renamed after
// `prefix` when one is given. The number appended; 0 when the dictionary
// has no slot or does not load.
int32_t LoadTexture(HashID dictionary, TexDictionary* palette, const char* prefix, bool single);
// One object for each key, null where the key is 0 or the archive has no
// model of that name, each loaded through the "generic" record with the
// ped's dictionary current.
void ConstructGeometryArray(int32_t txdSlot, const HashID (&keys)[6], NiAVObjectPtr (&out)[6]);
// The texture's role by its file name: 0 diffuse, 1 normal map, 2 specular,
// -1 none.
int32_t TextureRole(const char* fileName);
// Loads the parts' textures into `palette` (emptied by the caller), paints
// the tattoos into the skin and the torso piece over the skin (the skin is
// the "tanktop" piece's, loaded under "skinbase" when another torso is
// worn); the composites are named "TORSOTORSOTORSO0" to "2". True when the
// torso geometry is to show them.
bool GatherTextures(TexDictionary* palette, const HashID (&parts)[6], const HashID* tattoos,
                    int32_t tattooCount);
// The palette's composites on the torso's texturing property, or on each of
// its children's: base, normal and gloss maps, made where missing.
void GiveTorsoComposites(NiAVObject* torso, const TexDictionary* palette);
// A copy of the base model's frames with one atomic for each built part,
// drawn as the base model's first atomic was.
RwClumpModel* AssembleModel(RwClumpModel* base, const NiAVObjectPtr (&parts)[6]);
// Swaps a live instance's atomics for copies of the built model's, hung
// where its own hung, their skins bound to its skeleton by joint name.
void DressInstance(RwClumpModel* instance, const RwClumpModel* built);
}  // namespace ModelBuilder

// The torso's composites of the last build (0 diffuse, 1 normal map, 2
// specular), null where none was painted.
NiRenderedTexture* TorsoComposite(int32_t role);

// Builds the player's model now, starting the catalogue for the call when it
// is not running.
bool BuildPlayerModelNow();
// Repaints the torso of the object that plays the player in the cutscene
// being loaded, the catalogue started for the call when needed; false with no
// such object or nothing painted.
bool RepaintCutscenePlayerNow();
// Models built and installed since the state was last reset.
int32_t PlayerModelBuilds();
void ResetPlayerModelBuilds();
