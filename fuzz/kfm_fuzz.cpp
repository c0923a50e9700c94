// The actor-file reader over arbitrary bytes, text or binary, then the
// look-ups the actor runtime makes over whatever it accepted.
#include <cstdint>

#include "engine/animation/ni_kfm_file.h"
#include "engine/core/ni_init.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    NiInit(nullptr);
    return true;
  }();
  (void)once;
  if (size > 0xFFFFFFFFu) return 0;
  NiKFMFilePtr kfm = new NiKFMFile;
  const NiKFMFile::Result result =
      kfm->ReadBuffer(data, static_cast<uint32_t>(size), "Actors\\fuzz.kfm");
  if (result == NiKFMFile::KFM_SUCCESS) {
    kfm->GetModelPath();
    for (uint32_t source : kfm->GetSequenceIDs()) {
      kfm->GetSequenceFilename(source);
      for (uint32_t destination : kfm->GetSequenceIDs()) {
        const NiKFMFile::Transition* t = kfm->GetTransition(source, destination);
        if (t && t->m_eType == NiKFMFile::CHAIN) kfm->IsChainValid(source, destination, t);
      }
    }
  }
  plat::ClearLog();
  return 0;
}
