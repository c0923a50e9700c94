/*
 * Holds the path check for asset requests, the class records that let IsKindOf tell the request
 * kinds apart, and the counting of the sequence that a KF request carries.
 */
#include "engine/entity/ni_external_asset_params.h"

#include <cstring>

#include "engine/animation/ni_controller_sequence.h"
#include "engine/core/ni_path.h"

NiClassRecord NiExternalAssetParams::ms_RTTI("NiExternalAssetParams", nullptr);
NiClassRecord NiParamsKF::ms_RTTI("NiParamsKF", &NiExternalAssetParams::ms_RTTI);
NiClassRecord NiParamsKFM::ms_RTTI("NiParamsKFM", &NiExternalAssetParams::ms_RTTI);
NiClassRecord NiParamsNIF::ms_RTTI("NiParamsNIF", &NiExternalAssetParams::ms_RTTI);

bool NiExternalAssetParams::IsAcceptablePath(const char* path) {
  if (!path || !*path || !NiPath::IsRelative(path) || path[0] == '\\' || path[0] == '/')
    return false;
  // A drive-relative "C:name" is no data name either.
  if (std::strlen(path) >= 2 && path[1] == ':') return false;
  // Two dots are refused anywhere, not just as a path step, so "a..b.nif" fails too.
  if (std::strstr(path, "..")) return false;
  // Standardize edits its argument, so it works on a copy; a path that does not fit with its
  // terminator is refused, not cut.
  char copy[NI_MAX_PATH * 2 + 4];
  const size_t length = std::strlen(path);
  if (length >= sizeof(copy)) return false;
  std::memcpy(copy, path, length + 1);
  // Standardizing keeps a doubled separator in the first two characters;
  // a data name has none anywhere.
  return !NiPath::Standardize(copy) && !std::strstr(path, "\\\\");
}

bool NiExternalAssetParams::SetAssetPath(const NiFixedString& path) {
  if (!IsAcceptablePath(path.c_str())) return false;
  m_kAssetPath = path;
  return true;
}

NiParamsKF::NiParamsKF() = default;

NiParamsKF::~NiParamsKF() {
  if (m_pkSequence) m_pkSequence->DecRefCount();
}

bool NiParamsKF::SetSequence(NiControllerSequence* sequence) {
  // Counting the new one first keeps it alive when the same sequence is set again and this object
  // holds the last reference.
  if (sequence) sequence->IncRefCount();
  if (m_pkSequence) m_pkSequence->DecRefCount();
  m_pkSequence = sequence;
  return true;
}

bool NiParamsKF::GetSequence(NiControllerSequence*& sequence) const {
  // Succeeds with null when no sequence is set, and adds no reference for the caller.
  sequence = m_pkSequence;
  return true;
}
