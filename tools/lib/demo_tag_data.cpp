#include "tools/lib/demo_tag_data.h"

#include <cmath>
#include <cstddef>

#include "acttree/core/prop_track_images.h"
#include "acttree/core/track.h"
#include "app/core/name_hash.h"
#include "engine/core/ni_init.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/act_tree_writer.h"
#include "tools/lib/anim_writers.h"
#include "tools/lib/texture_dictionary_writer.h"

namespace {
// A white wave of paint with a dark edge. The alpha falls from left to right,
// so the alpha test shows the tag sprayed from its left end as it fills in.
std::vector<uint8_t> TagPixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4, 0);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const float centre = h * 0.5f + std::sin(x * 0.2f) * h * 0.22f;
      const float d = std::fabs(static_cast<float>(y) - centre);
      if (d > h * 0.22f) continue;
      const uint8_t shade = d > h * 0.16f ? 60 : 255;
      uint8_t* p = &px[(size_t{y} * w + x) * 4];
      p[0] = p[1] = p[2] = shade;
      p[3] = static_cast<uint8_t>(255 - (x * 250) / (w - 1));
    }
  return px;
}
}  // namespace

std::vector<DemoStreamItem> DemoTagDictionaries() {
  const bool start = !NiIsInitialised();
  if (start) NiInit(nullptr);
  const std::vector<DictionaryTextureSpec> textures = {
      PlainPicture(kDemoTagName, 64, 32, TagPixels(64, 32))};
  std::vector<DemoStreamItem> items = {
      {std::string(kDemoTagName) + ".nft", BuildTextureDictionaryBytes(textures)}};
  if (start) NiShutdown();
  return items;
}

std::pair<std::string, std::vector<uint8_t>> DemoTagTree() {
  using Tagged = PropTaggedTrackImage;
  using Fill = PropTagEffectTrackImage;
  ActTreeWriter w;
  // The tag holds its node while it stands.
  const int tag = w.AddTemplate(
      "PropTagged",
      {ActPatch::U8(kTrackKeepAliveOffset, 1), ActPatch::F32(kTrackEndTimeOffset, kDemoTagSeconds),
       ActPatch::U32(offsetof(Tagged, tagName), ComputeNameHash(kDemoTagName)),
       ActPatch::U32(offsetof(Tagged, style), 0)});
  // Kind 4 fills the tag from where it stands to whole over the track's span.
  const int fill =
      w.AddTemplate("PropTagEffect", {ActPatch::F32(kTrackStartTimeOffset, 0.0f),
                                      ActPatch::F32(kTrackEndTimeOffset, kDemoTagSpraySeconds),
                                      ActPatch::U32(offsetof(Fill, kind), 4)});
  // The prop chooses its node afresh each step: "Untagged" only while nothing is sprayed, and
  // "Tagged" never, so once played it runs on unchosen.
  const int bare = w.AddCondition("PropTagPercentage", {0, 0, 0, 0, 0, 0, 0, 0});
  const int never = w.AddCondition("False");
  w.SetRoot(ActNodeSpec::Bank("DemoTag")
                .Add(ActNodeSpec::Leaf("Untagged").When(bare))
                .Add(ActNodeSpec::Leaf("Tagged").When(never).Plays(tag).Plays(fill)));
  return {"DemoTag.cat", w.Build()};
}

bool WriteDemoTagDescription(const std::string& root) {
  MxdSpec spot;
  spot.nameKey = ComputeNameHash("MODELS\\WPROPS\\PXTAGSML");
  MxdSocketSpec socket;
  socket.name = "TagLocation";
  socket.position = {0.0f, 0.0f, kDemoTagSocketHeight};
  spot.sockets = {socket};
  const std::vector<uint8_t> bytes = WriteMxd(spot);
  const std::string path = root + "/models/wprops/PXTAGSML.MXD";
  if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    plat::Log("demo data: cannot write the tag spot's description '%s'", path.c_str());
    return false;
  }
  return true;
}
