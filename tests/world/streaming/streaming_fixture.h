#pragma once
// A streaming layer over a small archive written by the project's writer,
// read through the real reader in synchronous mode, with converters that
// note what they were given.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "anim/am_manager.h"
#include "anim/anim_provider.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/models/panim_model_info.h"

struct TestItem {
  std::string name;  // with its extension
  uint32_t sectors;  // whole sectors of bytes
};

// One conversion a test converter saw.
struct SeenConversion {
  StreamingKind kind;
  int32_t slot;
  uint32_t size;
  std::string firstLine;  // the item's bytes up to the first newline
};

class StreamingTest : public TempDataRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Streaming finds animation groups through the animation manager.
  ScopedProvider<AnimationService, AnimationProvider> animation_;

  // Writes an archive pair at `base` + ".img"/".dir" holding the items in
  // order; each item's bytes begin with "<name>\n", except that while the
  // engine runs a ".nft" item holds a dictionary of one texture of its name.
  void WriteArchive(const std::vector<TestItem>& items, const std::string& base = "Stream/world",
                    uint32_t leadingSectors = 0);
  // Starts the reader (synchronous) and registers the images in order.
  void StartReader(const std::vector<std::string>& images = {"Stream/world.img"});
  // Model records for ids 0..count-1, as the definition readers make them.
  void AddModelRecords(int32_t count = 100);
  // A model whose dictionary is the texture slot of `txdName` (made when
  // missing).
  CBaseModelInfo* DefineModel(int32_t index, const std::string& name, uint8_t kind,
                              const std::string& txdName, std::vector<int32_t> animGroups = {});
  static uint8_t Visibility(int32_t index);
  int32_t TxdId(const std::string& name) const;
  // Records, directories, buffer: CStreaming::Init.
  void InitStreaming();
  // Converters for every kind that note each conversion (and fail while the
  // kind's failure count is above 0).
  void RecordConversions();
  static void FailConversions(StreamingKind kind, int times);

  // Runs frames of the streaming update.
  void RunFrames(int frames);
  uint8_t State(int32_t id) const;

  static std::vector<SeenConversion>& Seen();
  static std::vector<int32_t> SeenIds();
};

// The same with the engine running, so dictionary items hold real
// dictionaries and the texture store loads them.
class EngineStreamingTest : public StreamingTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};
