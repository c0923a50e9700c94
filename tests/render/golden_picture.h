#pragma once
// A frame compared with a picture kept under tests/golden: each pixel within
// a few units per channel (the software rasteriser's read-back is not exact,
// and edges may fall a pixel either way), and at most 1% of them off.
// GAME_GOLDEN_REMAKE=1 writes the frame as the picture instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu_gl/screenshot.h"

#ifdef GAME_TEST_PNG
#include <png.h>

namespace golden {

inline std::string PathOf(const char* name) {
  return std::string(GAME_TEST_SOURCE_DIR) + "/tests/golden/" + name;
}

inline bool ReadPng(const std::string& path, plat::gpu::Image* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = image.width;
  out->height = image.height;
  out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Each pixel of `frame` within the tolerance of `picture`'s, but for at
// most 1% of them; `what` names the picture in failures.
inline bool ComparePictures(const plat::gpu::Image& frame, const plat::gpu::Image& picture,
                            const std::string& what) {
  constexpr int kTolerance = 8;
  constexpr double kMostPixelsOff = 0.01;
  if (frame.width != picture.width || frame.height != picture.height ||
      frame.rgba.size() != picture.rgba.size()) {
    ADD_FAILURE() << "the frame is not the size of " << what;
    return false;
  }
  size_t off = 0;
  for (size_t p = 0; p < frame.rgba.size(); p += 4)
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(int(frame.rgba[p + c]) - int(picture.rgba[p + c])) > kTolerance) {
        ++off;
        break;
      }
  const bool close = double(off) <= kMostPixelsOff * double(frame.width) * double(frame.height);
  EXPECT_TRUE(close) << off << " pixels differ from " << what;
  return close;
}

// The frame compared with the kept picture `name`, never made again.
inline bool ComparePicture(const plat::gpu::Image& frame, const char* name) {
  const std::string path = PathOf(name);
  plat::gpu::Image picture;
  if (!ReadPng(path, &picture)) {
    ADD_FAILURE() << "no picture at " << path;
    return false;
  }
  return ComparePictures(frame, picture, path);
}

// True when the picture was made again rather than compared.
inline bool CompareOrRemake(const plat::gpu::Image& frame, const char* name) {
  const std::string path = PathOf(name);
  if (const char* remake = std::getenv("GAME_GOLDEN_REMAKE"); remake && *remake == '1') {
    EXPECT_TRUE(plat::gpu::WritePng(frame, path));
    return true;
  }
  ComparePicture(frame, name);
  return false;
}

}  // namespace golden
#endif
