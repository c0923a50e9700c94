#pragma once
// The level loader and the model definition (IDE) archives it names. The
// data-line reader it uses is the file layer's (app/core/file_buffer.h).
//
// Bad input is refused, never read past: an archive with more than 80
// directory entries, a block or section that runs past its bytes, a string
// with no end, a model index outside the model table or a record kind the
// reader does not know ends that archive with a log line (records already
// read stay defined).
#include <cstdint>

#include "app/core/file_buffer.h"
#include "app/core/file_mgr.h"

constexpr int32_t kIdeDirectoryEntries = 80;

class CFileLoader {
 public:
  static void LoadLevel(const char* fileName);
  // Reads "<name>.DIR" and "<name>.IMG" and defines every record of every
  // block. False when the archive was missing or bad (a bad one is logged).
  static bool LoadIDEimage(const char* archiveName);
  // One block's sections (the bytes after its length word). False, logged,
  // when a section is malformed; the sections before it stay defined.
  static bool LoadIDEBlock(const uint8_t* block, uint32_t length);
};

// What a level file asks of the texture store, the sky and the world: one
// table per owner, each filled wholly by its owner; an empty hook does
// nothing.

// The texture store (not filled yet): the image path, and a dictionary file
// loaded with its textures added to the level's list.
struct LevelFileTextureHooks {
  void (*setImagePath)(const char* path) = nullptr;
  void (*addTexDictionary)(const char* name) = nullptr;
};
void SetLevelFileTextureHooks(const LevelFileTextureHooks& hooks);
const LevelFileTextureHooks& GetLevelFileTextureHooks();

// The sky (`render`; not built).
struct LevelFileSkyHooks {
  void (*loadSkyDome)(const char* modelPath) = nullptr;
};
void SetLevelFileSkyHooks(const LevelFileSkyHooks& hooks);
const LevelFileSkyHooks& GetLevelFileSkyHooks();

// The world's entities (`world/entities`; not filled yet): the dummies put
// on the ground once the level is read.
struct LevelFileEntityHooks {
  void (*placeDummiesOnGround)() = nullptr;
};
void SetLevelFileEntityHooks(const LevelFileEntityHooks& hooks);
const LevelFileEntityHooks& GetLevelFileEntityHooks();
