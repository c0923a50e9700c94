// The album's thumbnail window: loading 1, 5 and 15 photos as 64 x 64
// thumbnails (gallery read, JPEG decode, scaling), beside the peer that
// decodes the same JPEG bytes with plain libjpeg calls and nothing else.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/photo_album.h"
#include "platform/log.h"
#include "platform/paths_control.h"
#include "story/save/save_game_mgr.h"

namespace {

// Times the album's scrolling over a gallery of generated photos against a bare JPEG decode of
// equal pictures. The picture made here depends on its seed alone, so Gallery can make it twice:
// once to store through the game's capture and once to keep as encoded bytes for the peer.
// Gallery's constructor does the untimed preparation and its destructor clears up when the
// benchmark returns.
plat::gpu::Image Picture(uint32_t seed) {
  plat::gpu::Image im;
  im.width = im.height = kPhotoSide;
  im.rgba.resize(size_t(kPhotoSide) * kPhotoSide * 4);
  for (uint32_t y = 0; y < kPhotoSide; ++y)
    for (uint32_t x = 0; x < kPhotoSide; ++x) {
      uint8_t* p = &im.rgba[(size_t(y) * kPhotoSide + x) * 4];
      p[0] = uint8_t(x + seed * 17);
      p[1] = uint8_t(y * 2 + seed);
      p[2] = uint8_t((x ^ y) + seed * 3);
      p[3] = 255;
    }
  return im;
}

// A gallery of `n` photos in a folder of its own.
struct Gallery {
  std::string folder;
  std::vector<std::vector<uint8_t>> encoded;
  explicit Gallery(int n) {
    // mkdtemp replaces the X characters in place, so the array must be writable.
    char tmpl[] = "/tmp/zgame_album_bench_XXXXXX";
    folder = mkdtemp(tmpl) ? tmpl : "";
    plat::SetLogMuted(true);
    ResetAllGameState();
    // The folder is set before the save manager starts, so that the gallery is made there.
    plat::SetSaveFolder(folder);
    CFrameTimer::Initialise();
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    CSaveGameMgr::CreateGallery(false);
    for (int i = 0; i < n; ++i) {
      encoded.push_back(EncodePhoto(Picture(uint32_t(i))));
      CapturePhoto(Picture(uint32_t(i)));
    }
  }
  ~Gallery() {
    plat::SetSaveFolder("");
    ResetAllGameState();
    std::error_code ec;
    // This overload reports failure through ec instead of throwing, which matters in a destructor.
    std::filesystem::remove_all(folder, ec);
  }
};

void BM_AlbumThumbnails(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Gallery gallery(n);
  for (auto _ : state) {
    // A new album in each iteration starts without thumbnails from the last one.
    AlbumInfo album;
    album.RefreshCount(false);
    // Moves on by a whole window, so no photo is asked for twice.
    for (int first = 0; first < n; first += kAlbumThumbnails) album.ScrollTo(first);
    benchmark::DoNotOptimize(album.thumbnailCount);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AlbumThumbnails)->Arg(1)->Arg(5)->Arg(15);

// Peer: libjpeg's own decode of the same bytes into a full-size buffer.
void BM_PlainLibjpegDecode(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Gallery gallery(n);
  std::vector<uint8_t> rows(size_t(kPhotoSide) * kPhotoSide * 3);
  for (auto _ : state) {
    for (const std::vector<uint8_t>& bytes : gallery.encoded) {
      jpeg_decompress_struct info;
      jpeg_error_mgr errors;
      // The error manager must be in place before jpeg_create_decompress, which can already report
      // errors through it.
      info.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&info);
      jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
      jpeg_read_header(&info, TRUE);
      jpeg_start_decompress(&info);
      while (info.output_scanline < info.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row address is worked out afresh
        // each time, at 3 bytes a pixel.
        JSAMPROW row = &rows[size_t(info.output_scanline) * kPhotoSide * 3];
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
    }
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainLibjpegDecode)->Arg(1)->Arg(5)->Arg(15);

}  // namespace
