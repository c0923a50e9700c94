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
