// Loading archive directories into the streaming records, by kind and
// extension, and naming items by their archive entries.
#include "world/streaming/streaming_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "app/core/cd_stream.h"
#include "app/core/memory_heap.h"
#include "app/core/name_hash.h"
#include "platform/log.h"
#include "render/objects/txd_store.h"
#include "app/core/file_mgr.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"
#include "world/streaming/streaming_models.h"
#include "world/streaming/streaming_state.h"
#include "services/world_service.h"
#include "app/core/loading_progress.h"
#include "services/animation_service.h"

using namespace streaming_detail;

// --- Directories ---------------------------------------------------------------------------

namespace {
// The name with its extension replaced by `ext` (added when it has none).
std::string WithExtension(const char* name, const char* ext) {
  // A dot counts only after the last slash, since an earlier one belongs to a folder name.
  // "Stream/world.img" with DIR gives "Stream/world.DIR", and "a.b/world" gives "a.b/world.DIR".
  std::string s = name;
  const size_t dot = s.find_last_of('.');
  const size_t slash = s.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return s + "." + ext;
  return s.substr(0, dot + 1) + ext;
}
}  // namespace

void CStreaming::LoadCdDirectory() {
  // The order decides which copy wins: the overload below leaves a record alone once it has a
  // size, so an item in a higher-numbered image hides the same item in a lower one.
  for (int i = CdStreamGetNumImages() - 1; i >= 0; --i) {
    const char* image = CdStreamGetImageName(i);
    if (!image) continue;
    LoadCdDirectory(WithExtension(image, "DIR").c_str(), i);
  }
}

namespace {
// Each kind's owner hears that a directory has been read, however it ended.
struct DirectoryReadNotice {
  // Running this in a destructor covers the early returns for an absent, empty or oversized
  // directory as well as the normal end. Kinds without a directoryRead handler are passed over.
  ~DirectoryReadNotice() {
    for (int k = 0; k < kStreamingKindCount; ++k)
      if (auto f = GetStreamedKindHandler(static_cast<StreamingKind>(k)).directoryRead) f();
  }
};
}  // namespace

namespace {

// `want` must be three upper-case letters. Case in `ext` is ignored and only its first three
// characters are compared, so "nif" and "nifx" both match "NIF"; a shorter extension stops at its
// terminator.
bool ExtensionIs(const char* ext, const char* want) {
  for (int i = 0; i < 3; ++i) {
    // The cast is needed because toupper is undefined for negative char values.
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(ext[i])));
    if (a != want[i]) return false;
    if (a == 0) return false;
  }
  return true;
}

// A kind without a slotForName handler answers -1, the same as an unknown name.
int32_t SlotFromHandler(StreamingKind kind, const char* name) {
  const StreamedKindHandler& h = GetStreamedKindHandler(kind);
  return h.slotForName ? h.slotForName(name) : -1;
}

}  // namespace

void CStreaming::LoadCdDirectoryIPBFiles() {
  for (int i = CdStreamGetNumImages() - 1; i >= 0; --i) {
    const char* image = CdStreamGetImageName(i);
    if (!image) continue;
    ShowLoadingProgress("CStreaming::LoadCdDirectoryIPBFiles()", "");
    LoadCdDirectoryIPB(WithExtension(image, "DIR").c_str());
  }
}

// Reads each IPB item straight from the image file, without the streaming channels, and hands its
// bytes to the world service for measuring. The streaming records are neither read nor changed
// here.
void CStreaming::LoadCdDirectoryIPB(const char* dirFileName) {
  if (!dirFileName) return;
  ShowLoadingProgress("CStreaming::LoadCdDirectoryIPB", "");
  const int64_t bytes = FileGetSize(dirFileName);
  // The limit is tested before the vector is sized from the file. An absent or empty directory is
  // passed over silently, an oversized one is logged.
  if (bytes <= 0 || bytes > kStreamMaxDirectoryBytes) {
    if (bytes > 0) plat::Log("%s: too large for a directory; not read", dirFileName);
    return;
  }
  std::vector<uint8_t> dir(static_cast<size_t>(bytes));
  FileHandle f = FileOpen(dirFileName, "rb");
  if (!f) return;
  // A short read shrinks the vector, so the loop decodes only entries that really arrived.
  dir.resize(FileRead(f, dir.data(), static_cast<uint32_t>(dir.size())));
  FileClose(f);

  // Each item goes through the file buffer, which bounds what may be read.
  constexpr uint32_t kFileBufferBytes = 0x1C000;
  std::vector<uint8_t> buffer;
  FileHandle image = nullptr;
  const std::string imageName = WithExtension(dirFileName, "IMG");
  for (size_t e = 0; e + kDirEntrySize <= dir.size(); e += kDirEntrySize) {
    const DirFileEntry entry = DecodeDirFileEntry(&dir[e]);
    std::string name = DirEntryName(entry);
    const size_t dot = name.find('.');
    if (dot == std::string::npos || !ExtensionIs(name.c_str() + dot + 1, "IPB")) continue;
    name.resize(dot);
    // The image is opened and the buffer allocated at the first IPB entry, so a directory without
    // any costs neither.
    if (!image) {
      image = FileOpen(imageName.c_str(), "rb");
      if (!image) {
        plat::Log("%s: cannot be opened; no IPL bounds read", imageName.c_str());
        break;
      }
      buffer.resize(kFileBufferBytes);
    }
    // The count is widened before multiplying, so a huge value cannot wrap round and slip under
    // the limit below.
    const uint64_t length = static_cast<uint64_t>(entry.sectorCount) * kArchiveSectorSize;
    if (length == 0 || length > kFileBufferBytes) {
      plat::Log("%s: '%s.IPB' has %llu bytes, more than the %u the file buffer holds; skipped",
                dirFileName, name.c_str(), static_cast<unsigned long long>(length),
                kFileBufferBytes);
      continue;
    }
    if (!FileSeek(image, static_cast<int64_t>(entry.sectorOffset) * kArchiveSectorSize, 0))
      continue;
    const uint32_t got = FileRead(image, buffer.data(), static_cast<uint32_t>(length));
    if (got == 0) continue;
    // The byte count really read is passed on, so a read that ends early still gets measured with
    // its true length.
    svc::World().MeasurePlacementFile(name.c_str(), buffer.data(), got);
  }
  if (image) FileClose(image);
  // Only the collision owner is notified here, whereas LoadCdDirectory notifies every kind. This
  // also runs when the image could not be opened, but not after the early returns above.
  if (auto read = GetStreamedKindHandler(StreamingKind::Collision).directoryRead) read();
}

// Turns each entry into a record's position, size and image number and links neighbouring entries
// through nextOnDisc. Entries are filtered by range and size first, then mapped by extension to a
// kind and slot, and finally to a streaming id.
void CStreaming::LoadCdDirectory(const char* dirFileName, int32_t imageIndex) {
  State& s = S();
  if (!dirFileName) return;
  DirectoryReadNotice notice;
  s.requestIndex.Invalidate();  // positions and sizes are about to change
  const int64_t bytes = FileGetSize(dirFileName);
  if (bytes <= 0) return;
  if (bytes % kDirEntrySize != 0)
    plat::Log("%s: %lld bytes is not a whole number of entries; the last %lld bytes are ignored",
              dirFileName, static_cast<long long>(bytes),
              static_cast<long long>(bytes % kDirEntrySize));
  // The size is checked before anything is allocated for it.
  if (bytes > kStreamMaxDirectoryBytes) {
    plat::Log("%s: %lld bytes is more than a directory can be (%lld); not loaded", dirFileName,
              static_cast<long long>(bytes), static_cast<long long>(kStreamMaxDirectoryBytes));
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(bytes));
  FileHandle f = FileOpen(dirFileName, "rb");
  if (!f) return;
  const uint32_t got = FileRead(f, data.data(), static_cast<uint32_t>(data.size()));
  FileClose(f);
  // Cut to what was read, so the entry count below covers no zero-filled tail.
  data.resize(got);

  // Entries must lie inside their image, or every read of them would fail.
  int64_t imageBytes = -1;
  // With no image name or no readable size, imageBytes stays negative and the range test on the
  // entries is turned off.
  if (const char* image = CdStreamGetImageName(imageIndex)) imageBytes = FileGetSize(image);
  // The number is stored in a byte per record, so anything outside 0 to 255 falls back to image 0.
  // This must come after the size look-up, which uses the number as passed in.
  if (imageIndex < 0 || imageIndex > 255) imageIndex = 0;

  // Id of the entry just before this one, or -1 when the chain is broken. For registered entries
  // A, B, C the links become A to B and B to C; if B is skipped, A and C stay unlinked, because C
  // does not directly follow A in the directory.
  int32_t previous = -1;
  int pastEnd = 0;
  int tooLarge = 0;
  int skipped = 0;  // entries with no slot; only the first few are named
  constexpr int kNamedSkips = 8;
  const size_t entries = data.size() / kDirEntrySize;
  for (size_t e = 0; e < entries; ++e) {
    const DirFileEntry entry = DecodeDirFileEntry(&data[e * kDirEntrySize]);
    if (imageBytes >= 0 && !DirEntryFitsImage(entry.sectorOffset, entry.sectorCount,
                                              static_cast<uint64_t>(imageBytes))) {
      ++pastEnd;
      previous = -1;
      continue;
    }
    // Rejected before largestSectors is raised, so one absurd entry cannot inflate the streaming
    // buffer.
    if (entry.sectorCount > kStreamMaxItemSectors) {
      ++tooLarge;
      previous = -1;
      continue;
    }
    std::string name = DirEntryName(entry);
    // Zero-filled, so an extension of one or two letters ends in a terminator that ExtensionIs
    // stops at.
    char ext[4] = {0, 0, 0, 0};
    // The name is cut at the first dot, not the last: "lipfile_001.lip.LIP" becomes name
    // "lipfile_001" with extension "lip", which still matches LIP.
    const size_t dot = name.find('.');
    if (dot != std::string::npos) {
      for (size_t i = 0; i < 3 && dot + 1 + i < name.size(); ++i) ext[i] = name[dot + 1 + i];
      name.resize(dot);
    }
    // Raised before the slot look-up, so entries that go to the extra directory count too.
    // SwapItemLocation can later give their location to a record, and the buffer must then hold
    // them.
    s.largestSectors = std::max(s.largestSectors, entry.sectorCount);

    int32_t id = -1;
    StreamingKind kind = StreamingKind::None;
    int32_t slot = -1;
    if (ExtensionIs(ext, "NIF")) {
      kind = StreamingKind::Model;
      slot = SlotFromHandler(kind, name.c_str());
      if (slot < 0) {
        // A model file with no model of that name is kept by name hash, so FindExtraObjectEntry
        // can find it later.
        if (s.extraObjects)
          s.extraObjects->AddEntry(
              {entry.sectorOffset, entry.sectorCount, ComputeNameHash(name.c_str())});
        previous = -1;
        continue;
      }
    } else if (ExtensionIs(ext, "NFT")) {
      kind = StreamingKind::Txd;
      slot = SlotFromHandler(kind, name.c_str());
    } else if (ExtensionIs(ext, "COL")) {
      kind = StreamingKind::Collision;
      slot = SlotFromHandler(kind, name.c_str());
    } else if (ExtensionIs(ext, "AGR")) {
      kind = StreamingKind::AnimGroup;
      // The look-up returns a streaming id, which is turned back into a slot so that the shared
      // mapping below can check its range. Files of unknown groups are passed over without being
      // counted as skipped.
      const int32_t groupId = FindAnimGroupByName(name.c_str());
      if (groupId < 0) {
        previous = -1;
        continue;
      }
      slot = groupId - kStreamFirstAnimGroup;
    } else if (ExtensionIs(ext, "IPB")) {
      kind = StreamingKind::Ipl;
      slot = SlotFromHandler(kind, name.c_str());
    } else if (ExtensionIs(ext, "LIP")) {
      kind = StreamingKind::LipSync;
      slot = SlotFromHandler(kind, name.c_str());
    } else if (ExtensionIs(ext, "CAT")) {
      kind = StreamingKind::ActionTree;
      slot = SlotFromHandler(kind, name.c_str());
      if (slot < 0) continue;  // a full table leaves the chain as it is
    } else if (ExtensionIs(ext, "LUR")) {
      kind = StreamingKind::Script;
      slot = SlotFromHandler(kind, name.c_str());
    } else {
      previous = -1;
      continue;
    }

    id = StreamingIdForSlot(kind, slot);
    // StreamingIdForSlot gives -1 for a missing or out-of-range slot, so both cases end in the
    // skip branch with no record touched.
    CStreamingInfo* info = id >= 0 ? GetInfo(id) : nullptr;
    if (!info) {
      if (++skipped > kNamedSkips) {
        // Counted below.
      } else if (slot < 0)
        plat::Log("%s: '%s.%s' has no %s slot; skipped", dirFileName, name.c_str(), ext,
                  StreamingKindName(kind));
      else if (id < 0)
        plat::Log("%s: '%s.%s' takes %s slot %d, outside the %d streaming ids of its kind; skipped",
                  dirFileName, name.c_str(), ext, StreamingKindName(kind), slot,
                  StreamingKindIdCount(kind));
      else
        plat::Log("%s: '%s.%s' gives streaming id %d, which has no record; skipped", dirFileName,
                  name.c_str(), ext, id);
      previous = -1;
      continue;
    }
    // A nonzero size marks the record as taken, so the first entry also wins when one directory
    // names an item twice.
    if (info->size != 0) {
      // Registered by an image read earlier (images are read last first).
      previous = -1;
      continue;
    }
    info->position = entry.sectorOffset;
    info->size = entry.sectorCount;
    S().recordImage[RecordIndexOf(info)] = static_cast<uint8_t>(imageIndex);
    if (previous != -1) {
      // Ids are stored in 16 bits, with -1 left from Init as the end of the chain.
      if (CStreamingInfo* prev = GetInfo(previous)) prev->nextOnDisc = static_cast<int16_t>(id);
    }
    previous = id;
  }
  if (pastEnd > 0)
    plat::Log("%s: %d entries lie past the end of their image; skipped", dirFileName, pastEnd);
  if (tooLarge > 0)
    plat::Log("%s: %d entries are larger than the %u sectors an item may have; skipped",
              dirFileName, tooLarge, kStreamMaxItemSectors);
  if (skipped > kNamedSkips)
    plat::Log("%s: %d more entries had no slot; skipped", dirFileName, skipped - kNamedSkips);
}

// Works in two passes: dictionaries with a winter or spring variant are marked first, then each
// model takes the mark from its dictionary. The second pass reads flags set by the first, so the
// order matters.
void CStreaming::MarkSeasonalItems() {
  // Without the texture store's season look-up no dictionary has variants.
  if (!HasTxdSeasonVariantQuery()) return;
  bool any = false;
  for (int32_t slot = 0; slot < kStreamTxdCount; ++slot) {
    if (CTxdStore::GetNumRefs(slot) < 0) continue;  // no such slot
    // Variant 0 is the base dictionary. A slot that names another one as its base is itself a
    // variant and is handled when the loop reaches that base.
    if (TxdSeasonVariant(slot, 0) != slot) continue;
    CStreamingInfo* base = GetInfo(kStreamFirstTxd + slot);
    if (!base) continue;
    const int32_t winter = TxdSeasonVariant(slot, 2);
    if (winter >= 0 && winter != slot) {
      // An out-of-range variant slot maps to -1 and so to no record. The base is marked only when
      // its variant can be streamed.
      if (CStreamingInfo* w = GetInfo(StreamingIdForSlot(StreamingKind::Txd, winter))) {
        base->flags |= STREAMFLAGS_SEASONAL;
        w->flags |= STREAMFLAGS_WINTER;
        any = true;
      }
    }
    const int32_t spring = TxdSeasonVariant(slot, 3);
    if (spring >= 0 && spring != slot) {
      if (CStreamingInfo* sp = GetInfo(StreamingIdForSlot(StreamingKind::Txd, spring))) {
        base->flags |= STREAMFLAGS_SEASONAL;
        sp->flags |= STREAMFLAGS_SPRING;
        any = true;
      }
    }
  }
  // Without a single marked dictionary the model pass would find nothing.
  if (!any) return;
  for (int32_t model = 300; model < kStreamModelCount; ++model) {
    if (!stream_models::Exists(model)) continue;
    CStreamingInfo* txd =
        GetInfo(StreamingIdForSlot(StreamingKind::Txd, stream_models::TxdSlot(model)));
    if (!txd || !(txd->flags & STREAMFLAGS_SEASONAL)) continue;
    if (CStreamingInfo* m = GetInfo(model)) m->flags |= STREAMFLAGS_SEASONAL;
  }
}

const char* CStreaming::GetItemFileName(int32_t id) {
  // One buffer serves every call, so the text lasts only until the next call; copy it before
  // naming a second item. Longer names are cut to 95 characters.
  static char name[96];
  const StreamingKind kind = GetStreamingKind(id);
  const int32_t slot = id - StreamingKindFirstId(kind);
  auto text = [](const char* s) { return s ? s : "?"; };
  switch (kind) {
    case StreamingKind::Model:
      // Models are named by their numeric name key, not by readable text.
      std::snprintf(name, sizeof name, "%u.nif", stream_models::NameKey(id));
      break;
    case StreamingKind::Txd:
      std::snprintf(name, sizeof name, "txd%d.nft", slot);
      break;
    case StreamingKind::Collision: {
      // The kind's owner names its slots when it has registered slotName; otherwise the shared
      // slot table is asked. A null name prints as "?".
      const auto owner = GetStreamedKindHandler(kind).slotName;
      std::snprintf(name, sizeof name, "%s.col",
                    text(owner ? owner(slot) : StreamedSlotTableName(kind, slot)));
      break;
    }
    case StreamingKind::AnimGroup: {
      int32_t local = -1;
      AnimGroupView view;
      // Maps the streaming id to its package and local index first, since group names are kept per
      // package.
      const char* group =
          svc::Animation().PackageGroup(GetAnimGroupPackage(id, &local), local, &view) ? view.name
                                                                                       : nullptr;
      std::snprintf(name, sizeof name, "%s.AGR", text(group));
      break;
    }
    case StreamingKind::Ipl: {
      const auto owner = GetStreamedKindHandler(kind).slotName;
      std::snprintf(name, sizeof name, "%s.IPB",
                    text(owner ? owner(slot) : StreamedSlotTableName(kind, slot)));
      break;
    } break;
    case StreamingKind::LipSync:
      std::snprintf(name, sizeof name, "lipfile_%03d.lip.LIP", slot);
      break;
    case StreamingKind::ActionTree:
      std::snprintf(name, sizeof name, "%s.%s", text(ActTreeRefPoolName(slot)), "CAT");
      break;
    case StreamingKind::Script:
      std::snprintf(name, sizeof name, "%s.LUC", text(StreamedSlotTableName(kind, slot)));
      break;
    case StreamingKind::None:
      std::snprintf(name, sizeof name, "(no item %d)", id);
      break;
  }
  return name;
}
