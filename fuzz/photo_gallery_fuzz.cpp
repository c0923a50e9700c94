// Gallery photos from arbitrary bytes: the first byte gives how many photos
// (1-15) share the rest, each a slot's worth at most; the album then counts
// them, loads its thumbnail windows and selects each photo. A damaged photo
// may only show black: nothing reads outside its buffers or ends the run.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/photo_album.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "story/save/save_game_mgr.h"
#include "tools/lib/save_slot_writer.h"

namespace {
std::string Folder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/zgame_gallery_fuzz_XXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "");
  }();
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), ResetAllGameState(), true);
  (void)ready;
  if (size < 1 || Folder().empty()) return 0;
  plat::SetSaveFolder(Folder());
  ResetSaveGameMgrState();
  CFrameTimer::Initialise();
  const int photos = 1 + data[0] % kAlbumMaxPhotos;
  ++data;
  --size;
  GalleryImage gallery;
  gallery.count = static_cast<uint32_t>(photos);
  const size_t share = std::min(size / size_t(photos) + 1, kPhotoBytes);
  for (int i = 0; i < photos; ++i) {
    GalleryPhotoImage p;
    p.slot = i;
    p.order = static_cast<int8_t>(i);
    const size_t from = std::min(size, size_t(i) * share);
    const size_t to = std::min(size, from + share);
    p.bytes.assign(data + from, data + to);
    gallery.photos.push_back(std::move(p));
  }
  const std::vector<uint8_t> file = WriteGalleryFile(gallery);
  {
    std::ofstream out(Folder() + "/" + kGalleryFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  AlbumInfo album;
  if (album.RefreshCount(false)) {
    if (album.photoCount < 0 || album.photoCount > kAlbumMaxPhotos) __builtin_trap();
    album.ScrollTo(0);
    album.ScrollTo(album.photoCount > 5 ? 5 : 0);
    for (int32_t i = 0; i < album.photoCount; ++i)
      if (album.SelectPhoto(i) && album.large.loaded &&
          album.large.picture.rgba.size() != size_t(kPhotoSide) * kPhotoSide * 4)
        __builtin_trap();
  }
  plat::ClearLog();
  return 0;
}
