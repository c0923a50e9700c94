/*
 * Loads an actor description, made of animation sequences, the transitions between them and layer
 * groups, and then answers lookups and edits on it. ReadFile and ReadBuffer both end in Read,
 * which checks the header, takes the base directory from the path and hands over to the text or
 * the binary parser by version. The text parser builds its records through the same Add and Set
 * methods that callers use, while the binary parser fills most of them directly. A sequence must
 * exist before its transitions, and a transition before its chain steps or text key pairs. Two
 * default transitions are members of the file object and shared by many slots, so a storage tag on
 * each transition tells whether a slot owns it.
 */
#include "engine/animation/ni_kfm_file.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"
#include "platform/log.h"

namespace {
constexpr char kHeader[] = ";Zuridoze KFM File Version ";
// The -1 leaves out the terminating zero, so Read compares just the visible text and finds the
// version digits from index 27 on.
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;  // 27
constexpr uint32_t kMaxLine = 256;
constexpr uint32_t kMaxBinaryText = 1023;

// Same layout as PackVersion, with the first part in the highest byte, so versions compare as
// plain integers: V(1, 2, 6, 0) is 0x01020600 and lies below V(2, 2, 0, 0), 0x02020000.
constexpr uint32_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

// strtok over one line with the caller's cursor.
char* Token(char*& cursor, const char* delimiters) {
  if (!cursor) return nullptr;
  // A run of delimiters counts as one, so an empty field is not returned as empty text: "A##B"
  // gives A and then B. An absent field therefore has to be spelled out, which is what IsNull
  // tests for.
  cursor += std::strspn(cursor, delimiters);
  if (!*cursor) {
    cursor = nullptr;
    return nullptr;
  }
  char* start = cursor;
  cursor += std::strcspn(cursor, delimiters);
  // The delimiter is overwritten with a zero, so tokens point into the caller's line buffer and
  // last until that buffer is reused. At the end of the line the cursor becomes null, and further
  // calls keep returning null.
  if (*cursor)
    *cursor++ = 0;
  else
    cursor = nullptr;
  return start;
}

// kD splits fields, and kK splits a keyword from the value that follows it inside a field. The
// parser switches between the two along one line.
constexpr char kD[] = "#\n";
constexpr char kK[] = " \n";

bool IsNull(const char* text) { return !text || std::strcmp(text, "NULL") == 0; }

// Text without leading digits gives 0, and "-1" wraps to 0xFFFFFFFF.
uint32_t ToU32(const char* text) { return uint32_t(std::strtol(text, nullptr, 10)); }

// The leading '\' rule of files before 2.2.0.0.
std::string StripLeadingSeparators(const std::string& path) {
  // Two leading separators with another one further on look like a network path and are kept:
  // "\\pc\dir\a.nif" stays whole, while "\\a.nif" and "\a.nif" both become "a.nif".
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\')
    return path.find('\\', 2) == std::string::npos ? path.substr(2) : path;
  if (!path.empty() && path[0] == '\\') return path.substr(1);
  return path;
}

std::string Standardized(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// Reads binary fields and remembers whether the data ran out.
struct BinaryReader {
  NiBinaryStream& stream;
  // Stays set once a read has failed. The failing numeric read returns 0, so callers may read
  // several fields in a row and test this once afterwards.
  bool failed = false;

  uint32_t U32() {
    uint32_t v = 0;
    if (!stream.ReadValue(v)) failed = true;
    return v;
  }
  float F32() {
    float v = 0.0f;
    if (!stream.ReadValue(v)) failed = true;
    return v;
  }
  uint8_t U8() {
    uint8_t v = 0;
    if (!stream.ReadValue(v)) failed = true;
    return v;
  }
  std::string Text() {
    // The length is taken as signed: 0 or a negative value such as 0xFFFFFFFF gives an empty text
    // without failing. A length above the limit fails before memory is allocated for it.
    const int32_t n = int32_t(U32());
    if (failed || n <= 0) return {};
    if (uint32_t(n) > kMaxBinaryText) {
      plat::Log("actor files: a text of %d characters is longer than 1023", n);
      failed = true;
      return {};
    }
    std::string text(size_t(n), '\0');
    if (stream.Read(text.data(), uint32_t(n)) != uint32_t(n)) failed = true;
    return text;
  }
};
}  // namespace

// Slots tagged as default point at members of the NiKFMFile, which must not be deleted here.
NiKFMFile::SequenceInfo::~SequenceInfo() {
  for (auto& [destination, transition] : m_mapTransitions)
    if (transition && transition->m_uiStorage == STORED_OWN) delete transition;
}

NiKFMFile::NiKFMFile(const NiFixedString& baseDirectory) : m_kBaseDirectory(baseDirectory) {
  m_kDefaultSyncTrans.m_eType = MORPH;
  m_kDefaultSyncTrans.m_fDuration = 0.25f;
  m_kDefaultSyncTrans.m_uiStorage = STORED_DEFAULT_SYNC;
  m_kDefaultNonSyncTrans.m_eType = CROSSFADE;
  m_kDefaultNonSyncTrans.m_fDuration = 0.25f;
  m_kDefaultNonSyncTrans.m_uiStorage = STORED_DEFAULT_NONSYNC;
}

NiKFMFile::~NiKFMFile() = default;

uint32_t NiKFMFile::PackVersion(const char* text) {
  uint32_t version = 0;
  int shift = 24;
  const char* p = text;
  while (p && *p && shift >= 0) {
    char* end = nullptr;
    const unsigned long part = std::strtoul(p, &end, 10);
    if (end == p) break;
    version |= uint32_t(part & 0xFF) << shift;
    shift -= 8;
    p = *end == '.' ? end + 1 : nullptr;
  }
  return version;
}

NiKFMFile::Result NiKFMFile::ReadFile(const char* path) {
  if (!path) return KFM_FILE_OPEN_FAILED;
  char standard[NI_MAX_PATH];
  std::snprintf(standard, sizeof(standard), "%s", path);
  // Read searches this path for its last backslash to find the base directory, so it has to be
  // standardised first.
  NiPath::Standardize(standard);
  std::unique_ptr<NiFile> file(NiFile::Open(standard, NiFile::READ_ONLY, 32768));
  if (!file || !file->IsGood()) {
    plat::Log("actor files: '%s' cannot be opened", plat::PrintableName(standard).c_str());
    return KFM_FILE_OPEN_FAILED;
  }
  return Read(*file, standard);
}

// The path is not opened; it names the data in log messages and supplies the base directory. Null
// counts as an empty path and leaves the base directory null.
NiKFMFile::Result NiKFMFile::ReadBuffer(const void* data, uint32_t size, const char* path) {
  NiMemStream stream(data, size);
  char standard[NI_MAX_PATH];
  std::snprintf(standard, sizeof(standard), "%s", path ? path : "");
  NiPath::Standardize(standard);
  return Read(stream, standard);
}

NiKFMFile::Result NiKFMFile::Read(NiBinaryStream& stream, const char* path) {
  // The byte order is not known until the flag after the header has been read, so reading starts
  // unswapped.
  stream.SetEndianSwap(false);
  char line[kMaxLine];
  stream.ReadLine(line, sizeof(line));
  if (std::strncmp(line, kHeader, kHeaderLength) != 0) {
    plat::Log("actor files: '%s' is not an actor file", plat::PrintableName(path).c_str());
    return KFM_BAD_HEADER;
  }
  const size_t length = std::strlen(line);
  const bool binary = length > kHeaderLength && line[length - 1] == 'b';
  char versionText[16] = {};
  const size_t versionLength = std::min<size_t>(length - kHeaderLength - (binary ? 1 : 0), 15);
  std::memcpy(versionText, line + kHeaderLength, versionLength);
  const uint32_t version = PackVersion(versionText);
  if (version > V(2, 2, 0, 0)) {
    plat::Log("actor files: '%s' has a version newer than 2.2.0.0",
              plat::PrintableName(path).c_str());
    return KFM_BAD_HEADER;
  }
  const char* slash = std::strrchr(path, '\\');
  // Replaces the directory given to the constructor. The text keeps its trailing backslash, and a
  // path without one leaves the directory null.
  m_kBaseDirectory = slash ? NiFixedString(std::string(path, slash + 1).c_str()) : NiFixedString();
  // A header without version digits packs to 0 and therefore also takes the text route.
  if (version < V(1, 2, 0, 0)) return ReadText(stream);
  if (!binary) {
    plat::Log("actor files: '%s' has a binary version without the binary mark",
              plat::PrintableName(path).c_str());
    return KFM_PARSE_ERROR;
  }
  if (version >= V(1, 2, 6, 0)) {
    uint8_t littleEndian = 1;
    if (!stream.ReadValue(littleEndian)) return KFM_PARSE_ERROR;
    stream.SetEndianSwap(littleEndian != 1);
  }
  const Result result = ReadBinary(stream, version);
  if (result != KFM_SUCCESS)
    plat::Log("actor files: '%s' ends inside its records", plat::PrintableName(path).c_str());
  return result;
}

// Adds to what the object already holds: a sequence or group with a known ID is replaced and
// others stay. When the data runs out, the records stored up to then remain and the result is
// KFM_PARSE_ERROR.
NiKFMFile::Result NiKFMFile::ReadBinary(NiBinaryStream& stream, uint32_t version) {
  BinaryReader in{stream};
  std::string modelPrefix;
  std::string kfPrefix;
  bool prefixes = false;
  // The version test must come first: newer files have no such byte, and reading one would shift
  // all the fields after it.
  if (version < V(1, 2, 3, 0) && in.U8() != 0) {
    prefixes = true;
    modelPrefix = in.Text();
    kfPrefix = in.Text();
  }
  std::string model = Standardized(in.Text());
  if (version < V(2, 2, 0, 0)) model = StripLeadingSeparators(model);
  // The prefix goes on after the stripping, so its own leading separators are kept.
  if (prefixes) model = modelPrefix + model;
  // Empty text is stored as a null string, because the path getters test c_str() for null to
  // detect a missing path.
  m_kModelPath = model.empty() ? NiFixedString() : NiFixedString(model.c_str());
  const std::string root = in.Text();
  m_kModelRoot = root.empty() ? NiFixedString() : NiFixedString(root.c_str());
  m_kResolvedModelPath = NiFixedString();
  if (version >= V(1, 2, 2, 0)) {
    m_kDefaultSyncTrans.m_eType = in.U32();
    m_kDefaultNonSyncTrans.m_eType = in.U32();
    m_kDefaultSyncTrans.m_fDuration = in.F32();
    m_kDefaultNonSyncTrans.m_fDuration = in.F32();
  }
  const uint32_t sequences = in.U32();
  // The counts come from the data, so each loop also watches the failed flag; an absurd count then
  // ends at the first short read instead of running on.
  for (uint32_t s = 0; s < sequences && !in.failed; ++s) {
    auto info = std::make_unique<SequenceInfo>();
    info->m_uiSequenceID = in.U32();
    // These older files carry one more text per sequence. It is not kept, but it has to be read to
    // reach the file name.
    if (version < V(1, 2, 5, 0)) in.Text();
    std::string file = Standardized(in.Text());
    if (version < V(2, 2, 0, 0)) file = StripLeadingSeparators(file);
    if (prefixes) file = kfPrefix + file;
    info->m_kFilename = file.empty() ? NiFixedString() : NiFixedString(file.c_str());
    info->m_uiAnimIndex = in.U32();
    const uint32_t transitions = in.U32();
    for (uint32_t t = 0; t < transitions && !in.failed; ++t) {
      const uint32_t destination = in.U32();
      const uint32_t type = in.U32();
      // The default types end their record here: no duration, pairs or steps follow, and reading
      // them would run into the next transition. The 0.0f passed on is ignored for these types.
      if (type == DEFAULT_SYNC || type == DEFAULT_NONSYNC) {
        StoreTransition(*info, destination, type, 0.0f);
        continue;
      }
      Transition* own = StoreTransition(*info, destination, type, in.F32());
      const uint32_t pairs = in.U32();
      for (uint32_t p = 0; p < pairs && !in.failed; ++p) {
        const std::string src = in.Text();
        const std::string des = in.Text();
        own->m_aTextKeyPairs.push_back(
            {src.empty() ? NiFixedString() : NiFixedString(src.c_str()),
             des.empty() ? NiFixedString() : NiFixedString(des.c_str())});
      }
      uint32_t steps = in.U32();
      if (version < V(1, 2, 4, 0) && steps) {
        in.U32();
        in.F32();
        --steps;
      }
      for (uint32_t c = 0; c < steps && !in.failed; ++c) {
        ChainStep step;
        step.m_uiSequenceID = in.U32();
        step.m_fDuration = in.F32();
        own->m_aChainInfo.push_back(step);
      }
    }
    const uint32_t id = info->m_uiSequenceID;
    m_mapSequences[id] = std::move(info);
  }
  const uint32_t groups = in.U32();
  for (uint32_t g = 0; g < groups && !in.failed; ++g) {
    LayerGroup group;
    group.m_uiGroupID = in.U32();
    const std::string name = in.Text();
    group.m_kName = name.empty() ? NiFixedString() : NiFixedString(name.c_str());
    const uint32_t members = in.U32();
    for (uint32_t m = 0; m < members && !in.failed; ++m) {
      LayerMember member;
      member.m_uiSequenceID = in.U32();
      member.m_iPriority = int32_t(in.U32());
      member.m_fWeight = in.F32();
      member.m_fEaseInTime = in.F32();
      member.m_fEaseOutTime = in.F32();
      member.m_uiSynchronizeSequenceID = version >= V(1, 2, 1, 0) ? in.U32() : NO_SEQUENCE;
      group.m_aMembers.push_back(member);
    }
    m_mapLayerGroups[group.m_uiGroupID] = std::move(group);
  }
  return in.failed ? KFM_PARSE_ERROR : KFM_SUCCESS;
}

NiKFMFile::Result NiKFMFile::ReadText(NiBinaryStream& stream) {
  std::string modelPrefix;
  std::string kfPrefix;
  bool hasModelPrefix = false;
  bool hasKfPrefix = false;
  // ID from the latest ANIMATION line; the TRANSITION lines after it attach to that sequence.
  uint32_t current = 0;
  char line[kMaxLine];
  auto parseError = [&](const char* what) {
    plat::Log("actor files: a text line is malformed (%s)", what);
    return KFM_PARSE_ERROR;
  };
  while (stream.ReadLine(line, sizeof(line)) > 0) {
    char* cursor = line;
    const char* first = Token(cursor, kD);
    if (!first || first[0] == ';') continue;
    if (std::strcmp(first, "END_KFM_FILE") == 0) break;
    if (std::strcmp(first, "DEFAULTPATHS") == 0) {
      const char* count = Token(cursor, kD);
      if (!count) return parseError("DEFAULTPATHS");
      // The two path lines are read just for a count of 1; otherwise the next line is handled as
      // an ordinary record.
      if (ToU32(count) != 1) continue;
      char pathLine[kMaxLine];
      stream.ReadLine(pathLine, sizeof(pathLine));
      char* c = pathLine;
      const char* key = Token(c, kD);
      if (!key || std::strcmp(key, "DEFAULTNIFPATH") != 0) return parseError("DEFAULTNIFPATH");
      const char* nif = Token(c, kD);
      if (!nif) return parseError("DEFAULTNIFPATH");
      hasModelPrefix = !IsNull(nif);
      modelPrefix = hasModelPrefix ? nif : "";
      stream.ReadLine(pathLine, sizeof(pathLine));
      c = pathLine;
      key = Token(c, "#");
      if (!key || std::strcmp(key, "DEFAULTKFPATH") != 0) return parseError("DEFAULTKFPATH");
      const char* kf = Token(c, kD);
      if (!kf) return parseError("DEFAULTKFPATH");
      hasKfPrefix = !IsNull(kf);
      kfPrefix = hasKfPrefix ? kf : "";
      continue;
    }
    if (std::strcmp(first, "MODEL") == 0) {
      // Both tokens can be fetched without a check in between, since Token returns null again once
      // the line is used up.
      const char* path = Token(cursor, kD);
      const char* root = Token(cursor, kD);
      if (!path || !root) return parseError("MODEL");
      if (IsNull(path)) {
        m_kModelPath = NiFixedString();
      } else {
        const std::string full = (hasModelPrefix ? modelPrefix : std::string()) + path;
        m_kModelPath = full.c_str();
      }
      m_kResolvedModelPath = NiFixedString();
      m_kModelRoot = IsNull(root) ? NiFixedString() : NiFixedString(root);
      continue;
    }
    if (std::strcmp(first, "ANIMATION") == 0) {
      // For "ANIMATION#EVENTCODE 5#Walk#walk.kf#INDEX 0#" the tokens are EVENTCODE, 5, Walk,
      // walk.kf, INDEX and 0. This adds sequence 5 with file walk.kf and index 0; the name is
      // required but not stored.
      const char* code = Token(cursor, kK);
      const char* id = code ? Token(cursor, kD) : nullptr;
      const char* name = id ? Token(cursor, kD) : nullptr;
      const char* file = name ? Token(cursor, kD) : nullptr;
      const char* index = file ? Token(cursor, kK) : nullptr;
      const char* value = index ? Token(cursor, kD) : nullptr;
      // A missing token makes all later ones null, so testing the last one is enough before the
      // strcmp calls.
      if (!value || std::strcmp(code, "EVENTCODE") != 0 || std::strcmp(index, "INDEX") != 0)
        return parseError("ANIMATION");
      NiFixedString filename;
      if (!IsNull(file)) filename = ((hasKfPrefix ? kfPrefix : std::string()) + file).c_str();
      current = ToU32(id);
      AddSequence(current, filename, ToU32(value));
      continue;
    }
    // The tab belongs to the word because it is not among the delimiters; a TRANSITION without it
    // is reported as malformed.
    if (std::strcmp(first, "\tTRANSITION") == 0) {
      const char* code = Token(cursor, kK);
      const char* destination = code ? Token(cursor, kD) : nullptr;
      const char* typeKey = destination ? Token(cursor, kK) : nullptr;
      const char* type = typeKey ? Token(cursor, kD) : nullptr;
      const char* durationKey = type ? Token(cursor, kK) : nullptr;
      const char* duration = durationKey ? Token(cursor, kD) : nullptr;
      const char* chainKey = duration ? Token(cursor, kK) : nullptr;
      const char* chainCount = chainKey ? Token(cursor, kD) : nullptr;
      if (!chainCount || std::strcmp(code, "EVENTCODE") != 0 || std::strcmp(typeKey, "TYPE") != 0 ||
          std::strcmp(durationKey, "DURATION") != 0 ||
          std::strcmp(chainKey, "INTERMEDIATEANIMS") != 0)
        return parseError("TRANSITION");
      uint32_t kind = 0;
      if (std::strcmp(type, "BLEND") == 0)
        kind = BLEND;
      else if (std::strcmp(type, "MORPH") == 0)
        kind = MORPH;
      else
        return parseError("TRANSITION TYPE");
      const uint32_t to = ToU32(destination);
      const uint32_t steps = ToU32(chainCount);
      // Intermediate steps outrank the written type: MORPH with INTERMEDIATEANIMS 2 is stored as
      // CHAIN. The type word must still be BLEND or MORPH.
      SetTransition(current, to, steps ? uint32_t(CHAIN) : kind, std::strtof(duration, nullptr));
      for (uint32_t i = 0; i < steps; ++i) {
        const char* step = Token(cursor, kD);
        if (!step) return parseError("INTERMEDIATEANIMS");
        // The text format has no step durations, so -1.0f marks them for ResolveChainDurations. A
        // step that AddChainStep refuses is left out and parsing goes on.
        AddChainStep(current, to, ToU32(step), -1.0f);
      }
      const char* pairsKey = Token(cursor, kK);
      const char* pairCount = pairsKey ? Token(cursor, kD) : nullptr;
      if (!pairCount || std::strcmp(pairsKey, "TEXTKEYPAIRS") != 0)
        return parseError("TEXTKEYPAIRS");
      const uint32_t pairs = ToU32(pairCount);
      for (uint32_t i = 0; i < pairs; ++i) {
        const char* src = Token(cursor, kD);
        const char* des = src ? Token(cursor, kD) : nullptr;
        if (!des) return parseError("TEXTKEYPAIRS");
        if (IsNull(src) && IsNull(des)) continue;
        // AddTextKeyPair accepts BLEND transitions alone, so pairs on a morph or chain line are
        // consumed but not kept.
        AddTextKeyPair(current, to, IsNull(src) ? NiFixedString() : NiFixedString(src),
                       IsNull(des) ? NiFixedString() : NiFixedString(des));
      }
      continue;
    }
    if (std::strcmp(first, "LAYERGROUP") == 0) {
      const char* groupKey = Token(cursor, kK);
      const char* id = groupKey ? Token(cursor, kD) : nullptr;
      const char* name = id ? Token(cursor, kD) : nullptr;
      const char* layersKey = name ? Token(cursor, kK) : nullptr;
      const char* count = layersKey ? Token(cursor, kD) : nullptr;
      if (!count || std::strcmp(groupKey, "GROUPID") != 0 || std::strcmp(layersKey, "LAYERS") != 0)
        return parseError("LAYERGROUP");
      const uint32_t group = ToU32(id);
      // Replaces a group that has the same ID, so its member list starts empty.
      AddLayerGroup(group, IsNull(name) ? NiFixedString() : NiFixedString(name));
      const uint32_t layers = ToU32(count);
      for (uint32_t i = 0; i < layers; ++i) {
        const char* sequence = Token(cursor, kD);
        const char* priority = sequence ? Token(cursor, kD) : nullptr;
        if (!priority) return parseError("LAYERS");
        // The text format gives a sequence and a priority per layer; full weight, no easing and no
        // synchronisation fill in the rest.
        AddLayerGroupMember(group, ToU32(sequence), int32_t(std::strtol(priority, nullptr, 10)),
                            1.0f, 0.0f, 0.0f, NO_SEQUENCE);
      }
      continue;
    }
    return parseError(first);
  }
  // Has to wait for the last line, since a chain may pass through sequences whose transitions come
  // later in the text.
  ResolveChainDurations();
  return KFM_SUCCESS;
}

void NiKFMFile::ResolveChainDurations() {
  for (auto& [id, info] : m_mapSequences) {
    for (auto& [destination, transition] : info->m_mapTransitions) {
      if (!transition || transition->m_eType != CHAIN) continue;
      std::vector<ChainStep>& chain = transition->m_aChainInfo;
      for (size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].m_fDuration != -1.0f) continue;
        // Each step is judged by the hop that leaves it. In a chain from 1 to 4 over steps 2 and
        // 3, step 2 looks at the transition 2 to 3, and step 3 at 3 to 4.
        const uint32_t next = i + 1 < chain.size() ? chain[i + 1].m_uiSequenceID : destination;
        const Transition* hop = GetTransition(chain[i].m_uiSequenceID, next);
        // A blend whose one text key pair starts at "end" gives the step a duration of 0. Steps
        // with another kind of hop, or none, keep -1.0f. The null test must precede strcmp,
        // because a pair may lack its source key.
        if (hop && hop->m_eType == BLEND && hop->m_aTextKeyPairs.size() == 1 &&
            hop->m_aTextKeyPairs[0].m_kSrcKey.c_str() &&
            std::strcmp(hop->m_aTextKeyPairs[0].m_kSrcKey.c_str(), "end") == 0)
          chain[i].m_fDuration = 0.0f;
      }
    }
  }
}

// A null or absolute path is returned as stored. A relative one is resolved anew on each call into
// m_kResolvedModelPath, so the returned reference changes with later calls; copy the string to
// keep it.
const NiFixedString& NiKFMFile::GetModelPath() {
  if (!m_kModelPath.c_str() || !NiPath::IsRelative(m_kModelPath.c_str())) return m_kModelPath;
  char resolved[NI_MAX_PATH];
  NiPath::ConvertToAbsolute(resolved, sizeof(resolved), m_kModelPath.c_str(),
                            m_kBaseDirectory.c_str() ? m_kBaseDirectory.c_str() : "");
  m_kResolvedModelPath = resolved;
  return m_kResolvedModelPath;
}

// Returns its result by value and caches nothing, unlike GetModelPath. An unknown ID and a
// sequence without a file both give a null string.
NiFixedString NiKFMFile::GetSequenceFilename(uint32_t id) const {
  const SequenceInfo* info = GetSequence(id);
  if (!info || !info->m_kFilename.c_str()) return NiFixedString();
  if (!NiPath::IsRelative(info->m_kFilename.c_str())) return info->m_kFilename;
  char resolved[NI_MAX_PATH];
  NiPath::ConvertToAbsolute(resolved, sizeof(resolved), info->m_kFilename.c_str(),
                            m_kBaseDirectory.c_str() ? m_kBaseDirectory.c_str() : "");
  return NiFixedString(resolved);
}

const NiKFMFile::SequenceInfo* NiKFMFile::GetSequence(uint32_t id) const {
  auto it = m_mapSequences.find(id);
  return it == m_mapSequences.end() ? nullptr : it->second.get();
}

std::vector<uint32_t> NiKFMFile::GetSequenceIDs() const {
  std::vector<uint32_t> ids;
  for (const auto& [id, info] : m_mapSequences) ids.push_back(id);
  return ids;
}

// The result may be one of the shared default transitions, in which case a change made through it
// affects all slots that use that default.
NiKFMFile::Transition* NiKFMFile::GetTransition(uint32_t source, uint32_t destination) const {
  const SequenceInfo* info = GetSequence(source);
  if (!info) return nullptr;
  auto it = info->m_mapTransitions.find(destination);
  return it == info->m_mapTransitions.end() ? nullptr : it->second;
}

// With an unknown source, allowed is not written, so check the result before using it.
NiKFMFile::Result NiKFMFile::IsTransitionAllowed(uint32_t source, uint32_t destination,
                                                 bool& allowed) const {
  if (!GetSequence(source)) return KFM_SEQUENCE_NOT_FOUND;
  allowed = GetTransition(source, destination) != nullptr;
  return KFM_SUCCESS;
}

// An existing sequence with this ID is destroyed together with its transitions, so add the
// sequence first and its transitions afterwards.
NiKFMFile::Result NiKFMFile::AddSequence(uint32_t id, const NiFixedString& filename,
                                         uint32_t animIndex) {
  auto info = std::make_unique<SequenceInfo>();
  info->m_uiSequenceID = id;
  info->m_kFilename = filename;
  info->m_uiAnimIndex = animIndex;
  m_mapSequences[id] = std::move(info);
  return KFM_SUCCESS;
}

NiKFMFile::Transition* NiKFMFile::StoreTransition(SequenceInfo& info, uint32_t destination,
                                                  uint32_t type, float duration) {
  Transition* made = nullptr;
  if (type == DEFAULT_SYNC)
    made = &m_kDefaultSyncTrans;
  else if (type == DEFAULT_NONSYNC)
    made = &m_kDefaultNonSyncTrans;
  else {
    made = new Transition;
    made->m_eType = type;
    made->m_fDuration = duration;
  }
  // Indexing creates a null slot for a new destination. For a known one the old transition is
  // deleted if the slot owned it, so pointers from an earlier GetTransition become invalid.
  Transition*& slot = info.m_mapTransitions[destination];
  if (slot && slot->m_uiStorage == STORED_OWN) delete slot;
  slot = made;
  return made;
}

NiKFMFile::Result NiKFMFile::SetTransition(uint32_t source, uint32_t destination, uint32_t type,
                                           float duration) {
  auto it = m_mapSequences.find(source);
  if (it == m_mapSequences.end()) return KFM_SEQUENCE_NOT_FOUND;
  StoreTransition(*it->second, destination, type, duration);
  return KFM_SUCCESS;
}

NiKFMFile::Result NiKFMFile::AddChainStep(uint32_t source, uint32_t destination, uint32_t stepID,
                                          float duration) {
  if (!GetSequence(source)) return KFM_SEQUENCE_NOT_FOUND;
  Transition* transition = GetTransition(source, destination);
  if (!transition) return KFM_TRANSITION_NOT_FOUND;
  if (transition->m_eType != CHAIN) return KFM_WRONG_TRANSITION_TYPE;
  // The step is added before the check because ExpandChain looks hops up in the stored transitions
  // and may come back to this very one. If the chain proves too long, the step is taken off again.
  transition->m_aChainInfo.push_back({stepID, duration});
  if (!IsChainValid(source, destination, transition)) {
    transition->m_aChainInfo.pop_back();
    return KFM_CHAIN_TOO_LONG;
  }
  return KFM_SUCCESS;
}

NiKFMFile::Result NiKFMFile::AddTextKeyPair(uint32_t source, uint32_t destination,
                                            const NiFixedString& srcKey,
                                            const NiFixedString& desKey) {
  if (!GetSequence(source)) return KFM_SEQUENCE_NOT_FOUND;
  Transition* transition = GetTransition(source, destination);
  if (!transition) return KFM_TRANSITION_NOT_FOUND;
  if (transition->m_eType != BLEND) return KFM_WRONG_TRANSITION_TYPE;
  // One missing key is accepted, two are not, since such a pair would name no text key at all.
  if (!srcKey.c_str() && !desKey.c_str()) return KFM_NO_TEXT_KEYS;
  transition->m_aTextKeyPairs.push_back({srcKey, desKey});
  return KFM_SUCCESS;
}

NiKFMFile::Result NiKFMFile::AddLayerGroup(uint32_t id, const NiFixedString& name) {
  LayerGroup group;
  group.m_uiGroupID = id;
  group.m_kName = name;
  m_mapLayerGroups[id] = std::move(group);
  return KFM_SUCCESS;
}

NiKFMFile::Result NiKFMFile::AddLayerGroupMember(uint32_t group, uint32_t sequence,
                                                 int32_t priority, float weight, float easeIn,
                                                 float easeOut, uint32_t synchronizeTo) {
  auto it = m_mapLayerGroups.find(group);
  if (it == m_mapLayerGroups.end()) return KFM_LAYER_GROUP_NOT_FOUND;
  it->second.m_aMembers.push_back({sequence, priority, weight, easeIn, easeOut, synchronizeTo});
  return KFM_SUCCESS;
}

// Points into the map; adding a group with the same ID replaces the contents behind the pointer.
const NiKFMFile::LayerGroup* NiKFMFile::GetLayerGroup(uint32_t id) const {
  auto it = m_mapLayerGroups.find(id);
  return it == m_mapLayerGroups.end() ? nullptr : &it->second;
}

// Writes out the sequences a chain passes through, opening up hops that are chains themselves.
// From 1 to 4 over 2 and 3 with plain hops the list is 1, 2, 3, 4. Each nested call adds at least
// its source before going deeper, so a chain that leads back to itself outgrows MAX_CHAIN and the
// recursion ends.
void NiKFMFile::ExpandChain(uint32_t source, uint32_t destination, const Transition* transition,
                            std::vector<uint32_t>& list) const {
  if (!transition || transition->m_eType != CHAIN || list.size() > MAX_CHAIN) return;
  list.push_back(source);
  uint32_t previous = source;
  for (const ChainStep& step : transition->m_aChainInfo) {
    if (list.size() > MAX_CHAIN) return;
    const Transition* hop = GetTransition(previous, step.m_uiSequenceID);
    if (hop && hop->m_eType == CHAIN)
      ExpandChain(previous, step.m_uiSequenceID, hop, list);
    else
      list.push_back(step.m_uiSequenceID);
    previous = step.m_uiSequenceID;
  }
  // A list already past the limit is left that way, which is how IsChainValid recognises it. Both
  // end sequences count towards the length.
  if (list.size() <= MAX_CHAIN) list.push_back(destination);
}

bool NiKFMFile::IsChainValid(uint32_t source, uint32_t destination,
                             const Transition* transition) const {
  std::vector<uint32_t> list;
  ExpandChain(source, destination, transition, list);
  return list.size() <= MAX_CHAIN;
}

void NiKFMFile::SetBaseDirectory(const NiFixedString& directory) {
  m_kBaseDirectory = directory;
  // The resolved path was built from the old directory; GetModelPath builds it again on its next
  // call.
  m_kResolvedModelPath = NiFixedString();
}
