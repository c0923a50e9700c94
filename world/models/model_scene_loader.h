#pragma once
// Turning engine scene files into what the game renders: the streamed-model
// conversion (a model's "%d.nif" bytes into its render-object template) and
// the direct loader of small one-atomic scenes from the data folder (the 3D
// markers). Both read through the engine's scene-file reader. Main thread only.
#include <cstdint>

class RwClumpModel;

// Model categories by source path; the template builder reads them.
enum ModelCategory : int32_t {
  kModelCategoryPeds = 0,
  kModelCategoryVehicles = 1,
  kModelCategoryWprops = 2,
  kModelCategoryCuts = 3,
  kModelCategoryAccessories = 5,
  kModelCategoryClothing = 6,
  kModelCategoryObjects = 7,
  kModelCategoryOther = 8,
};

// The category of a source path: case-blind substring tests, first match
// wins ("Cuts" before "Peds"); carnival people under "Wprops" are peds.
int32_t ModelCategoryFromPath(const char* path);
// The part of a path after its last backslash.
const char* ModelShortName(const char* path);

// False (logged) when the bytes are not a scene file or the model has no
// record, so that streaming runs its failure path.
bool ConvertStreamedModel(const uint8_t* data, uint32_t size, int32_t modelIndex);
// Objects of the classes that choose, shape and dress what a model shows
// (switch, level-of-detail, space-partition and billboard nodes, strips,
// dynamic triangles, the newer extra data, flag properties, directional
// lights, particles, the alpha accumulator, vertex streams, skin data and
// laid-out texture data) in the files the conversion has read.
uint32_t StreamedSceneObjectsLoaded();
// A clump of one atomic on the first child frame of its root, or null when
// the file does not load.
RwClumpModel* LoadSceneFileClump(const char* fileName);
// The least form of model loading until scene files can be read: the record
// gets an empty template (an atomic, or a clump for clump-based kinds); false
// when the model has no record.
bool GiveModelEmptyTemplate(int32_t modelIndex);
