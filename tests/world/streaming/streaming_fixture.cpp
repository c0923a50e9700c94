/*
 * Gives each streaming test a fresh streaming layer, small archives in its temporary root and
 * helpers to drive it. A test writes an archive, starts the reader and defines its models before
 * it initialises streaming, because the images must be registered and the names known when the
 * directories are read. Converters installed for recording append to one file-wide list and use up
 * failure counts held per kind; SetUp empties both before the test runs. The engine variant adds a
 * running engine, which also changes what the archive writer puts into dictionary items.
 */
#include "streaming_fixture.h"

#include <cstring>

#include "anim/am_manager.h"
#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/frame_timer.h"
#include "platform/faults.h"
#include "engine/core/ni_init.h"
#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "tools/lib/img_archive_writer.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "world/models/model_info.h"

namespace {
std::vector<SeenConversion> g_seen;
int g_failures[kStreamingKindCount] = {};

template <StreamingKind K>
bool Note(int32_t slot, const uint8_t* data, uint32_t size) {
  std::string line;
  // Null data gives an empty line, and size bounds the scan when there is no newline.
  for (uint32_t i = 0; data && i < size && data[i] != '\n'; ++i) line += static_cast<char>(data[i]);
  // The call is noted before the failure count is looked at, so failed tries show up too: one
  // failure followed by a success gives two entries.
  g_seen.push_back({K, slot, size, line});
  int& fail = g_failures[static_cast<int>(K)];
  if (fail > 0) {
    --fail;
    return false;
  }
  // A converted dictionary is one the store holds (empty here), as models
  // waiting for it ask.
  if (K == StreamingKind::Txd && !CTxdStore::IsLoaded(slot)) CTxdStore::CreateEmptyDictionary(slot);
  return true;
}

template <StreamingKind K>
void Install() {
  StreamedKindHandler h;
  h.convert = &Note<K>;
  SetStreamedKindHandler(K, h);
}
}  // namespace

void StreamingTest::SetUp() {
  // Animation groups stream through the animation manager's kind handler.
  InstallAnimationHooks();
  TempDataRootTest::SetUp();
  RecordMainThreadId();
  CdStreamShutdown();
  CStreaming::ResetState();
  ResetStreamedKindHandlers();
  ResetRenderState();
  ResetTxdStoreState();
  ResetAnimationState();
  CModelInfo::Initialise();
  CFrameTimer::m_readFailurePause = 0;
  g_seen.clear();
  std::memset(g_failures, 0, sizeof g_failures);
}

void StreamingTest::TearDown() {
  // A hook can capture the fixture, so it is dropped before the shutdown calls, and disarmed
  // faults cannot hit a read those calls wait for.
  CdStreamSetReadHook({});
  plat::DisarmAllFaults();
  CStreaming::Shutdown();
  CModelInfo::ShutDown();
  CStreaming::ResetState();
  ResetStreamedKindHandlers();
  ResetTxdStoreState();
  ResetAnimationState();
  CdStreamShutdown();
  CFrameTimer::m_readFailurePause = 0;
  TempDataRootTest::TearDown();
}

void EngineStreamingTest::SetUp() {
  StreamingTest::SetUp();
  NiInit(nullptr);
}

void EngineStreamingTest::TearDown() {
  // Dictionaries hold engine objects: they go before the engine does.
  CStreaming::Shutdown();
  // The base TearDown shuts streaming down and resets the store a second time, so both calls must
  // bear being repeated.
  ResetTxdStoreState();
  NiShutdown();
  StreamingTest::TearDown();
}

void StreamingTest::WriteArchive(const std::vector<TestItem>& items, const std::string& base,
                                 uint32_t leadingSectors) {
  ImgArchiveWriter writer;
  writer.ReserveSectors(leadingSectors);
  for (const TestItem& item : items) {
    std::vector<uint8_t> bytes(static_cast<size_t>(item.sectors) * kImgSectorSize, 0xA5);
    const std::string head = item.name + "\n";
    const size_t dot = item.name.rfind('.');
    const std::vector<uint8_t> dictionary =
        NiIsInitialised() && dot != std::string::npos && item.name.substr(dot) == ".nft"
            ? BuildTextureDictionaryBytes({{item.name.substr(0, dot), 4, 4}})
            : std::vector<uint8_t>{};
    // A dictionary larger than the item's sectors is not written; the item then gets its name line
    // instead. An item of 0 sectors has no bytes and takes neither branch.
    if (!dictionary.empty() && dictionary.size() <= bytes.size())
      std::memcpy(bytes.data(), dictionary.data(), dictionary.size());
    else if (!bytes.empty())
      std::memcpy(bytes.data(), head.data(), std::min(head.size(), bytes.size()));
    ASSERT_TRUE(writer.AddItem(item.name, bytes)) << item.name;
  }
  ASSERT_TRUE(writer.WriteFiles(root_ + "/" + base + ".dir", root_ + "/" + base + ".img"));
}

void StreamingTest::StartReader(const std::vector<std::string>& images) {
  CdStreamInit(2, CdStreamMode::Synchronous);
  for (const std::string& image : images) ASSERT_TRUE(CdStreamAddImage(image.c_str())) << image;
}

void StreamingTest::AddModelRecords(int32_t count) {
  CStreaming::AddIdRange(0, static_cast<uint16_t>(count));
}

CBaseModelInfo* StreamingTest::DefineModel(int32_t index, const std::string& name, uint8_t kind,
                                           const std::string& txdName,
                                           std::vector<int32_t> animGroups) {
  // A short list is filled up with -1 and a longer one cut to four; for a ped the first entry goes
  // to animFileIndex and the rest to the three groups.
  animGroups.resize(4, -1);
  CBaseModelInfo* m = nullptr;
  switch (kind) {
    case kModelInfoSimple:
      m = CModelInfo::AddSimpleModel(index, name.c_str());
      break;
    case kModelInfoPed: {
      CPedModelInfo* ped = CModelInfo::AddPedModel(index, name.c_str(), true);
      if (ped) {
        ped->animFileIndex = animGroups[0];
        ped->animGroup1 = animGroups[1];
        ped->animGroup2 = animGroups[2];
        ped->animGroup3 = animGroups[3];
      }
      m = ped;
      break;
    }
    case kModelInfoVehicle:
      m = CModelInfo::AddVehicleModel(index, name.c_str(), true);
      break;
    case kModelInfoPAnim:
      m = CModelInfo::AddPAnimModel(index, name.c_str());
      break;
    default:
      ADD_FAILURE() << "no test model of kind " << int{kind};
      return nullptr;
  }
  EXPECT_NE(m, nullptr) << name;
  // An empty name leaves the model with no dictionary, for tests of that case.
  if (m && !txdName.empty()) m->SetTexDictionary(txdName.c_str());
  return m;
}

uint8_t StreamingTest::Visibility(int32_t index) {
  auto* m = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(index));
  return m ? m->visibilityByte : 0;
}

int32_t StreamingTest::TxdId(const std::string& name) const {
  return StreamingIdForSlot(StreamingKind::Txd, CTxdStore::FindSlot(name.c_str()));
}

void StreamingTest::InitStreaming() { CStreaming::Init(); }

// AnimGroup is not in the list, so group conversions do not appear in Seen.
void StreamingTest::RecordConversions() {
  Install<StreamingKind::Model>();
  Install<StreamingKind::Txd>();
  Install<StreamingKind::Collision>();
  Install<StreamingKind::Ipl>();
  Install<StreamingKind::LipSync>();
  Install<StreamingKind::ActionTree>();
  Install<StreamingKind::Script>();
}

void StreamingTest::FailConversions(StreamingKind kind, int times) {
  // Sets the count instead of adding to it, so 0 ends the failures.
  g_failures[static_cast<int>(kind)] = times;
}

void StreamingTest::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) CStreaming::Update();
}

uint8_t StreamingTest::State(int32_t id) const {
  const CStreamingInfo* info = CStreaming::GetInfo(id);
  // 0xEE marks an id without a record, apart from a record that is not loaded.
  return info ? info->loadState : 0xEE;
}

std::vector<SeenConversion>& StreamingTest::Seen() { return g_seen; }

std::vector<int32_t> StreamingTest::SeenIds() {
  std::vector<int32_t> ids;
  // Slots go back to streaming ids in the order of conversion; a retried item appears once for
  // each try.
  for (const SeenConversion& c : g_seen) ids.push_back(StreamingIdForSlot(c.kind, c.slot));
  return ids;
}
