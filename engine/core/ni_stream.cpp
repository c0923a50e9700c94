/*
 * Reads and writes scene files as a table of objects that refer to each other by number. Loading
 * creates an object per table entry through the registered loaders, lets each read its record, and
 * after the footer turns the queued link numbers into pointers. Links and link counts are taken
 * back in the order they were queued, so a class must ask for exactly what it read. Saving first
 * registers the objects, which numbers them, and then writes the same layout. The top objects keep
 * the loaded results alive once the table is released.
 */
#include "engine/core/ni_stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/ni_file.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace {
struct LoaderEntry {
  // Points at the caller's text without copying it, so the name must outlive the entry. Lookups
  // compare the characters, not the pointer.
  const char* name;
  NiStream::CreateFunction function;
};
// Null until CreateLoaderRegistry runs; a loader registered before that is logged and dropped.
NiVector<LoaderEntry>* g_loaders = nullptr;
NiVector<NiStream::PostProcessFunction>* g_postProcess = nullptr;

constexpr uint32_t kMaxClassNameLength = 255;

// Formats with truncation to the buffer.
void FormatCut(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void FormatCut(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf returns a negative value on an encoding error, and the buffer is then made an empty
  // string.
  if (std::vsnprintf(out, size, format, args) < 0 && size) out[0] = 0;
  va_end(args);
}
constexpr uint32_t kHeaderLineSize = 128;
}  // namespace

// Static, so it is shared by the streams: while one releases objects or strings under it, another
// has to wait.
NiCriticalSection NiStream::ms_kCleanupCriticalSection;

NiStream::NiStream() : m_palette(new NiDefaultTexturePalette(false)) {}

NiStream::~NiStream() {
  NiCriticalSectionLock hold(ms_kCleanupCriticalSection);
  ReleaseObjectTable();
  m_topObjects.clear();
  m_strings.clear();
  ClearGroups();
}

uint32_t NiStream::ParseVersion(const char* text) {
  if (!text) return 0;
  char copy[16];
  std::strncpy(copy, text, 15);
  copy[15] = 0;
  uint32_t version = 0;
  int shift = 24;
  char* part = copy;
  while (shift >= 0 && part) {
    char* dot = std::strchr(part, '.');
    if (dot) *dot = 0;
    version |= (static_cast<uint32_t>(std::strtoul(part, nullptr, 10)) & 0xFF) << shift;
    shift -= 8;
    part = dot ? dot + 1 : nullptr;
  }
  return version;
}

// --- Registry ------------------------------------------------------------------

void NiStream::CreateLoaderRegistry() {
  if (!g_loaders) g_loaders = new NiVector<LoaderEntry>;
  if (!g_postProcess) g_postProcess = new NiVector<PostProcessFunction>;
}

void NiStream::DestroyLoaderRegistry() {
  delete g_loaders;
  g_loaders = nullptr;
  delete g_postProcess;
  g_postProcess = nullptr;
}

void NiStream::RegisterLoader(const char* className, CreateFunction function) {
  if (!className || !function) return;
  if (!g_loaders) {
    plat::Log("scene files: no loader registry; '%s' not registered", className);
    return;
  }
  for (LoaderEntry& e : *g_loaders)
    if (std::strcmp(e.name, className) == 0) {
      // Registering a name again replaces its function, so there is one entry per class name.
      e.function = function;
      return;
    }
  g_loaders->push_back(LoaderEntry{className, function});
}

void NiStream::UnregisterLoader(const char* className) {
  if (!g_loaders || !className) return;
  NiVector<LoaderEntry>& v = *g_loaders;
  for (uint32_t i = 0; i < v.size(); ++i)
    if (std::strcmp(v[i].name, className) == 0) {
      for (uint32_t j = i + 1; j < v.size(); ++j) v[j - 1] = v[j];
      v.resize(v.size() - 1);
      return;
    }
}

NiStream::CreateFunction NiStream::GetLoader(const char* className) {
  if (!g_loaders || !className) return nullptr;
  for (const LoaderEntry& e : *g_loaders)
    if (std::strcmp(e.name, className) == 0) return e.function;
  return nullptr;
}

uint32_t NiStream::GetLoaderCount() { return g_loaders ? g_loaders->size() : 0; }

void NiStream::AddPostProcessFunction(PostProcessFunction function) {
  if (!g_postProcess || !function) return;
  for (PostProcessFunction& f : *g_postProcess)
    if (!f) {
      f = function;
      return;
    }
  g_postProcess->push_back(function);
}

void NiStream::RemovePostProcessFunction(PostProcessFunction function) {
  if (!g_postProcess) return;
  NiVector<PostProcessFunction>& v = *g_postProcess;
  for (uint32_t i = 0; i < v.size(); ++i)
    if (v[i] == function) {
      // Leaves a null slot so that the other functions keep their positions. LoadStream skips such
      // slots and AddPostProcessFunction fills them again; the list gets shorter only when the
      // last slot is removed.
      v[i] = nullptr;
      if (i + 1 == v.size()) v.resize(i);
      return;
    }
}

// --- Common ------------------------------------------------------------------------

void NiStream::SetError(uint32_t code, const char* message) {
  m_errorCode = code;
  std::snprintf(m_errorMessage, sizeof(m_errorMessage), "%s", message);
}

void NiStream::MarkCorrupt(const char* what) {
  // The first problem wins, since later ones are often its consequences. The flag stays set until
  // the next LoadStream.
  if (m_corrupt) return;
  m_corrupt = true;
  char message[NI_MAX_PATH];
  std::snprintf(message, sizeof(message), "Corrupt NIF file: %s.", what);
  SetError(CORRUPT_FILE, message);
  plat::Log("scene files: '%s': %s", plat::PrintableName(m_fileName).c_str(), message);
}

// Compares a count with the data left before memory is sized from it, with bytesEach as the least
// one element can take. The product needs 64 bits: 0x40000001 elements of 4 bytes would wrap to 4
// in 32 bits and pass.
bool NiStream::CheckCount(uint32_t count, uint32_t bytesEach) {
  if (!m_input) return false;
  if (uint64_t(count) * bytesEach <= m_input->GetBytesLeft()) return true;
  MarkCorrupt("a count is larger than the data left");
  return false;
}

bool NiStream::ReadCount(uint32_t& count, uint32_t bytesEach, const char* what) {
  LoadValue(count);
  if (m_corrupt) return false;
  if (uint64_t(count) * bytesEach <= m_input->GetBytesLeft()) return true;
  MarkCorrupt(what);
  count = 0;
  return false;
}

// Records that the holder keeps a pointer to the target without a reference. SettleUncountedLinks
// uses the pair to tell the holder before the target is freed.
void NiStream::NoteUncountedLink(NiObject* holder, NiObject* target) {
  // An object pointing at itself never outlives its target.
  if (holder && target && holder != target) m_uncountedLinks.push_back({holder, target});
}

void NiStream::SettleUncountedLinks() {
  if (m_uncountedLinks.empty()) return;
  // Every holder and target is kept for now; the table lets go of the rest,
  // and whatever still has a reference besides ours lives on. Objects whose
  // only reference is ours are freed one at a time, their holders told
  // first; each freeing can leave others with ours alone, so repeat.
  std::vector<NiObjectPtr> held;
  std::unordered_map<const NiObject*, size_t> index;
  // The index takes each object into the list once, however many links name it. A second reference
  // from here would spoil the test for a count of 1 below.
  for (const UncountedLink& link : m_uncountedLinks)
    for (NiObject* object : {link.holder, link.target})
      if (index.emplace(object, held.size()).second) held.emplace_back(object);
  m_objects.clear();
  // Freeing an object can drop the last outside reference to another that was already passed over,
  // hence the repeated rounds. The loop ends because each further round requires that an object
  // was freed.
  for (bool freed = true; freed;) {
    freed = false;
    for (NiObjectPtr& object : held) {
      if (!object || object->GetRefCount() != 1) continue;
      const NiObject* gone = object.Get();
      // The links are updated while the object still exists. Where it is the holder, it is struck
      // out so it is not called after its death; where it is the target, the holder is told to
      // forget it.
      for (UncountedLink& link : m_uncountedLinks) {
        if (link.holder == gone)
          link.holder = nullptr;
        else if (link.target == gone && link.holder)
          link.holder->ForgetUncountedLink(gone);
      }
      object = nullptr;
      freed = true;
    }
  }
  m_uncountedLinks.clear();
}

void NiStream::ReleaseObjectTable() {
  // Has to come first: the links are bare pointers, and the table's references are what keep both
  // ends alive up to this point.
  SettleUncountedLinks();
  m_objects.clear();
  m_linkIDs.clear();
  m_linkIDCounts.clear();
  m_linkIDCursor = m_linkIDCountCursor = 0;
}

void NiStream::ClearGroups() {
  for (NiObjectGroup* g : m_groups) NiObjectGroup::ReleaseStream(g);
  m_groups.clear();
  m_saveGroups.clear();
}

void NiStream::RemoveAllObjects() {
  NiCriticalSectionLock hold(ms_kCleanupCriticalSection);
  m_topObjects.clear();
  m_strings.clear();
  m_saveStrings.clear();
  m_saveStringMap.RemoveAll();
  m_objectSizes.clear();
}

void NiStream::SetTexturePalette(NiTexturePalette* palette) {
  NiCriticalSectionLock hold(ms_kCleanupCriticalSection);
  m_palette = palette;
}

NiObject* NiStream::GetTexture(const char* name, NiObject* requester) const {
  return m_palette ? m_palette->GetTexture(name, requester) : nullptr;
}

void NiStream::SetTexture(const char* name, NiObject* texture) {
  if (m_palette) m_palette->SetTexture(name, texture);
}

// --- Loading -----------------------------------------------------------------------

bool NiStream::Load(const char* path) {
  std::snprintf(m_fileName, sizeof(m_fileName), "%s", path ? path : "");
  NiPath::Standardize(m_fileName);
  m_searchPath.SetBasePath(m_fileName);
  NiFile* file = NiFile::Open(m_fileName, NiFile::READ_ONLY, 32768);
  if (!file || !file->IsGood()) {
    delete file;
    SetError(FILE_NOT_LOADED, "Cannot open file.");
    return false;
  }
  m_input = file;
  const bool ok = LoadStream();
  // Cleared before the file is deleted, so the stream does not keep a dangling pointer.
  m_input = nullptr;
  delete file;
  return ok;
}

bool NiStream::Load(NiBinaryStream* input) {
  if (!input || !input->IsGood()) return false;
  m_input = input;
  const bool ok = LoadStream();
  m_input = nullptr;
  return ok;
}

bool NiStream::LoadFromBuffer(const void* buffer, uint32_t size) {
  NiMemStream memory(buffer, size);
  return Load(&memory);
}

// Reads the fields up to the object count without byte swapping, checks the version limits and
// sizes the object table. On failure it sets an error and returns false, and LoadStream then
// stops.
bool NiStream::LoadHeader() {
  char line[kHeaderLineSize];
  m_input->SetEndianSwap(false);
  m_input->ReadLine(line, sizeof(line));
  if (!std::strstr(line, "File Format")) {
    SetError(NOT_NIF_FILE, "Not a NIF file");
    return false;
  }
  uint32_t version = 0;
  if (m_input->Read(&version, 4) != 4) {
    SetError(NOT_NIF_FILE, "Not a NIF file");
    return false;
  }
  if (version < ms_uiNifMinVersion) {
    SetError(OLDER_VERSION, "NIF version is too old.");
    return false;
  }
  if (version > ms_uiNifVersion) {
    SetError(LATER_VERSION, "Unknown NIF version.");
    return false;
  }
  m_fileVersion = version;
  m_endian = 1;
  if (version >= GetVersion(20, 0, 0, 3)) {
    if (m_input->Read(&m_endian, 1) != 1) {
      MarkTruncated();
      return false;
    }
    if (m_endian != 1)
      FormatCut(m_errorMessage, sizeof(m_errorMessage), "Warning: %s has to be endian swapped.\n",
                m_fileName);
  }
  m_userVersion = 0;
  if (version >= GetVersion(10, 0, 1, 8)) {
    if (m_input->Read(&m_userVersion, 4) != 4) {
      MarkTruncated();
      return false;
    }
    if (m_userVersion < ms_uiNifMinUserDefinedVersion) {
      SetError(OLDER_VERSION, "NIF user defined version is too old.");
      return false;
    }
    if (m_userVersion > ms_uiNifUserDefinedVersion) {
      SetError(LATER_VERSION, "Unknown NIF user defined version.");
      return false;
    }
  }
  uint32_t count = 0;
  if (m_input->Read(&count, 4) != 4) {
    MarkTruncated();
    return false;
  }
  // Every object costs at least its two-byte class index.
  if (uint64_t(count) * 2 > m_input->GetBytesLeft()) {
    MarkCorrupt("the object count is larger than the data left");
    return false;
  }
  // Clearing before the resize drops objects left from an earlier load, so the slots start out
  // null.
  m_objects.clear();
  m_loadedClasses.clear();
  if (!m_objects.resize(count)) {
    MarkCorrupt("no memory for the object table");
    return false;
  }
  // Swapping starts here, after the last header field; what follows is in the file's own byte
  // order.
  m_input->SetEndianSwap(m_endian != 1);
  return true;
}

bool NiStream::LoadStream() {
  m_corrupt = false;
  if (!LoadHeader()) return false;
  m_linkIDCursor = m_linkIDCountCursor = 0;
  m_currentObject = 0;
  m_linkIDs.clear();
  m_linkIDCounts.clear();
  {
    // Keep the object table the header sized; drop the previous results.
    NiCriticalSectionLock hold(ms_kCleanupCriticalSection);
    m_topObjects.clear();
    m_strings.clear();
    m_saveStrings.clear();
    m_saveStringMap.RemoveAll();
    m_objectSizes.clear();
  }
  ClearGroups();
  const uint32_t objectCount = m_objects.size();
  const bool sized = m_fileVersion >= GetVersion(20, 2, 0, 5);

  // Class names and the objects they create.
  uint16_t nameCount = 0;
  LoadValue(nameCount);
  // A name takes at least its four-byte length, which limits how many the rest of the file can
  // hold.
  if (m_corrupt || !CheckCount(nameCount, 4)) return false;
  NiVector<CreateFunction> functions;
  functions.resize(nameCount);
  char name[kMaxClassNameLength + 1];
  for (uint16_t i = 0; i < nameCount; ++i) {
    uint32_t length = 0;
    LoadValue(length);
    if (m_corrupt) return false;
    if (length > kMaxClassNameLength) {
      MarkCorrupt("a class name is longer than 255 characters");
      return false;
    }
    if (m_input->Read(name, length) != length) {
      MarkTruncated();
      return false;
    }
    name[length] = 0;
    functions[i] = GetLoader(name);
    // An unknown class does not end the load here. The error is recorded, and it becomes fatal
    // only if an object of that class is not marked as skippable.
    if (!functions[i]) {
      char message[NI_MAX_PATH];
      FormatCut(message, sizeof(message), "%s: cannot find create function.", name);
      SetError(NO_CREATE_FUNCTION, message);
    }
  }
  NiVector<uint8_t> skipped;
  skipped.resize(objectCount);
  if (!CheckCount(objectCount, 2)) return false;
  for (uint32_t i = 0; i < objectCount; ++i) {
    uint16_t index = 0;
    LoadValue(index);
    bool skippable = false;
    // In files with record sizes the top bit marks an object that may be skipped and the other 15
    // bits are the class index: 0x8003 is class 3, skippable. The bit has to be removed before the
    // range check.
    if (sized && (index & 0x8000)) {
      index &= 0x7FFF;
      skippable = true;
    }
    if (index >= nameCount) {
      MarkCorrupt("a class index is out of range");
      return false;
    }
    if (!functions[index]) {
      if (!skippable) return false;  // error 5 is set
      skipped[i] = 1;
      continue;
    }
    m_objects[i] = functions[index]();
  }

  if (sized) {
    if (!CheckCount(objectCount, 4)) return false;
    m_objectSizes.resize(objectCount);
    for (uint32_t i = 0; i < objectCount; ++i) LoadValue(m_objectSizes[i]);
  }
  if (m_fileVersion >= GetVersion(20, 1, 0, 1)) {
    uint32_t stringCount = 0, longest = 0;
    if (!ReadCount(stringCount, 4, "the string count is larger than the data left")) return false;
    LoadValue(longest);
    if (m_corrupt) return false;
    if (longest > m_input->GetBytesLeft()) {
      MarkCorrupt("the longest string is longer than the data left");
      return false;
    }
    // One buffer of the longest length serves each string in turn. Failures inside the loop break
    // out instead of returning, so that the buffer is freed below.
    char* text = static_cast<char*>(NiMemAlloc(size_t(longest) + 1));
    if (!text || !m_strings.resize(stringCount)) {
      NiMemFree(text);
      MarkCorrupt("no memory for the string table");
      return false;
    }
    for (uint32_t i = 0; i < stringCount && !m_corrupt; ++i) {
      uint32_t length = 0;
      LoadValue(length);
      if (m_corrupt) break;
      if (length > longest) {
        MarkCorrupt("a string is longer than the longest length");
        break;
      }
      if (m_input->Read(text, length) != length) {
        MarkTruncated();
        break;
      }
      text[length] = 0;
      m_strings[i] = text;
    }
    NiMemFree(text);
    if (m_corrupt) return false;
  }
  {
    uint32_t groupCount = 0;
    if (!ReadCount(groupCount, 4, "the group count is larger than the data left")) return false;
    // Index 0 stands for no group and stays null, so the groups in the file are numbered from 1.
    m_groups.resize(groupCount + 1);
    for (uint32_t i = 1; i <= groupCount; ++i) {
      uint32_t size = 0;
      LoadValue(size);
      if (m_corrupt) return false;
      if (size > m_input->GetBytesLeft()) {
        MarkCorrupt("a group is larger than the data left");
        return false;
      }
      m_groups[i] = NiObjectGroup::Create(size);
      if (!m_groups[i]) {
        MarkCorrupt("no memory for a group");
        return false;
      }
    }
  }

  // Records.
  for (uint32_t i = 0; i < objectCount; ++i) {
    // Tells ReplaceCurrentObject which slot the record being read belongs to.
    m_currentObject = i;
    if (!m_objects[i]) {
      if (skipped[i]) {
        const uint32_t size = m_objectSizes[i];
        // A skipped record has no object to read it, so its size from the table is what leads to
        // the next record.
        if (size > m_input->GetBytesLeft()) {
          MarkCorrupt("a skipped record is larger than the data left");
          return false;
        }
        // A stream may ignore a move to its very end; the top-object list must follow anyway.
        const uint32_t before = m_input->GetPosition();
        m_input->SeekRelative(static_cast<int32_t>(size));
        if (!m_input->IsGood() || m_input->GetPosition() != before + size) {
          MarkTruncated();
          return false;
        }
      }
      continue;
    }
    const uint32_t start = m_input->GetPosition();
    m_objects[i]->LoadFromStream(*this);
    if (m_corrupt) return false;
    // A difference is logged and nothing more: the next record is read from wherever this one
    // stopped. The slot is looked up again for the message because the record may have replaced
    // its object.
    if (sized && m_input->GetPosition() - start != m_objectSizes[i])
      plat::Log("scene files: '%s': record %u of %s read %u bytes, the file says %u",
                plat::PrintableName(m_fileName).c_str(), i,
                m_objects[i] ? m_objects[i]->GetClassRecord()->GetName() : "?",
                m_input->GetPosition() - start, m_objectSizes[i]);
  }

  // Footer.
  uint32_t topCount = 0;
  if (!ReadCount(topCount, 4, "the top-level count is larger than the data left")) return false;
  for (uint32_t i = 0; i < topCount; ++i) {
    uint32_t id = NULL_LINKID;
    LoadValue(id);
    NiObject* object = nullptr;
    if (id != NULL_LINKID) {
      // A bad top-level number costs just that entry, which becomes null and keeps its place in
      // the list.
      if (id < objectCount) {
        object = m_objects[id];
      } else {
        plat::Log("scene files: '%s': top-level link %u is out of range; null used",
                  plat::PrintableName(m_fileName).c_str(), id);
      }
    }
    m_topObjects.push_back(object);
  }
  if (m_corrupt) return false;

  // Goes through the table in the order the records were read, because the link cursors only move
  // forward. An object standing in a replaced slot is called for that slot too and takes up the
  // links read there.
  for (uint32_t i = 0; i < objectCount; ++i)
    if (m_objects[i]) m_objects[i]->LinkFromStream(*this);
  // A separate loop, so that each object has had its links resolved before the first one does its
  // follow-up work.
  for (uint32_t i = 0; i < objectCount; ++i)
    if (m_objects[i]) m_objects[i]->PostLinkFromStream(*this);
  if (m_corrupt) return false;

  if (g_postProcess && g_postProcess->size())
    for (uint32_t i = 0; i < m_topObjects.size(); ++i)
      if (NiObject* top = m_topObjects[i])
        for (PostProcessFunction f : *g_postProcess)
          if (f) f(*this, top);

  // The class list is taken now because the table is emptied just below.
  m_loadedClasses.clear();
  for (uint32_t i = 0; i < objectCount; ++i)
    if (m_objects[i]) m_loadedClasses.push_back(m_objects[i]->GetClassRecord());
  NiCriticalSectionLock hold(ms_kCleanupCriticalSection);
  // Drops the table's references. What the top objects reach through counted references lives on,
  // and objects held by nothing else are freed.
  ReleaseObjectTable();
  return true;
}

// Returns a buffer that the caller must release with NiMemFree, or null when the length is 0, too
// large for the data left, or cannot be allocated.
char* NiStream::LoadCString() {
  uint32_t length = 0;
  LoadValue(length);
  if (length < 1 || m_corrupt) return nullptr;
  if (!CheckCount(length, 1)) return nullptr;
  char* text = static_cast<char*>(NiMemAlloc(size_t(length) + 1));
  if (!text) return nullptr;
  if (m_input->Read(text, length) != length) MarkTruncated();
  text[length] = 0;
  return text;
}

void NiStream::LoadFixedString(NiFixedString& out) {
  if (m_fileVersion > GetVersion(20, 1, 0, 0)) {
    uint32_t index = NULL_LINKID;
    LoadValue(index);
    if (index == NULL_LINKID || m_corrupt) {
      out = NiFixedString();
      return;
    }
    if (index >= m_strings.size()) {
      MarkCorrupt("a string index is out of range");
      out = NiFixedString();
      return;
    }
    out = m_strings[index];
    return;
  }
  char* text = LoadCString();  // a length of 0 gives the null string
  out.AssignText(text);
  NiMemFree(text);
}

// Queues the number without checking it. GetObjectFromLinkID tests the range when the link is
// resolved.
void NiStream::ReadLinkID() {
  uint32_t id = NULL_LINKID;
  LoadValue(id);
  m_linkIDs.push_back(id);
}

void NiStream::ReadLinkIDList() {
  uint32_t count = 0;
  if (!ReadCount(count, 4, "a link list is longer than the data left")) {
    // A count of 0 is queued even on failure, so each list read still has one count.
    m_linkIDCounts.push_back(0);
    return;
  }
  m_linkIDCounts.push_back(count);
  for (uint32_t i = 0; i < count; ++i) ReadLinkID();
}

void NiStream::PushLinkIDCount(uint32_t count) { m_linkIDCounts.push_back(count); }

// Resolves the link at once and leaves the queue alone. The objects are created before the first
// record is read, so a link to a later record gives an object whose own fields are not loaded yet.
NiObject* NiStream::ReadLinkedObject() {
  uint32_t id = NULL_LINKID;
  LoadValue(id);
  if (id == NULL_LINKID) return nullptr;
  if (id >= m_objects.size()) {
    plat::Log("scene files: '%s': link %u is out of range; null used",
              plat::PrintableName(m_fileName).c_str(), id);
    return nullptr;
  }
  return m_objects[id];
}

// Hands out the counts in the order they were queued. A class that asks for too many or too few
// shifts the counts of the objects after it; running past the end gives 0.
uint32_t NiStream::GetLinkIDCount() {
  if (m_linkIDCountCursor >= m_linkIDCounts.size()) {
    plat::Log("scene files: a record asked for more link counts than it read");
    return 0;
  }
  return m_linkIDCounts[m_linkIDCountCursor++];
}

NiObject* NiStream::GetObjectFromLinkID() {
  if (m_linkIDCursor >= m_linkIDs.size()) {
    plat::Log("scene files: a record asked for more links than it read");
    return nullptr;
  }
  // The cursor moves on even for a null or bad number, so the following links keep their order.
  const uint32_t id = m_linkIDs[m_linkIDCursor++];
  if (id == NULL_LINKID) return nullptr;
  if (id >= m_objects.size()) {
    plat::Log("scene files: '%s': link %u is out of range; null used",
              plat::PrintableName(m_fileName).c_str(), id);
    return nullptr;
  }
  return m_objects[id];
}

NiObjectGroup* NiStream::GetGroup(uint32_t index) const {
  if (index == 0 || index >= m_groups.size()) return nullptr;
  return m_groups[index];
}

// May drop the last reference to the object being read, so a caller that goes on using itself must
// hold one.
void NiStream::ReplaceCurrentObject(NiObject* object) {
  if (m_currentObject < m_objects.size()) m_objects[m_currentObject] = object;
}

// --- Saving ------------------------------------------------------------------------

void NiStream::InsertObject(NiObject* object) { m_topObjects.push_back(object); }

bool NiStream::Save(const char* path) {
  std::snprintf(m_fileName, sizeof(m_fileName), "%s", path ? path : "");
  NiPath::Standardize(m_fileName);
  m_searchPath.SetBasePath(m_fileName);
  // The file is replaced as a whole: written in memory, then put in place.
  auto full = plat::ResolveDataPath(m_fileName, true);
  if (!full) return false;
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  bool ok = SaveToBuffer(buffer, size);
  if (ok) ok = plat::WriteFileAtomic(*full, buffer, size);
  // The buffer is detached from the memory stream whether or not the save worked, so it is
  // released on both paths.
  NiMemFree(buffer);
  return ok;
}

bool NiStream::Save(NiBinaryStream* output) {
  if (!output || !output->IsGood()) return false;
  m_output = output;
  const bool ok = SaveStream();
  m_output = nullptr;
  return ok && output->IsGood();
}

bool NiStream::SaveToBuffer(uint8_t*& buffer, uint32_t& size) {
  NiMemStream memory;
  const bool ok = Save(&memory);
  buffer = memory.Detach(&size);
  return ok;
}

bool NiStream::RegisterSaveObject(NiObject* object) {
  uint32_t index;
  // Returning false for an object already known is what ends the walk when objects are shared or
  // refer to each other in a circle.
  if (!object || m_saveMap.GetAt(object, index)) return false;
  // The object's number is the table size before it is added, which is the slot it is about to
  // take.
  m_saveMap.SetAt(object, m_objects.size());
  m_objects.push_back(object);
  return true;
}

void NiStream::RegisterFixedString(const NiFixedString& string) {
  if (!string.Exists() || FindSaveString(string) >= 0) return;
  m_saveStringMap.SetAt(string.c_str(), m_saveStrings.size());
  m_saveStrings.push_back(string);
}

int32_t NiStream::FindSaveString(const char* handle) const {
  uint32_t index;
  if (handle && m_saveStringMap.GetAt(handle, index)) return static_cast<int32_t>(index);
  return -1;
}

void NiStream::SaveCString(const char* text) {
  const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  SaveValue(length);
  if (length) SaveValues(text, length);
}

// A string that was not registered beforehand is written as the null string, so RegisterForSave
// has to name each string that SaveToStream writes.
void NiStream::SaveFixedString(const NiFixedString& string) {
  const int32_t index = FindSaveString(string);
  SaveValue(index < 0 ? NULL_LINKID : static_cast<uint32_t>(index));
}

void NiStream::SaveLinkID(const NiObject* object) {
  uint32_t index = NULL_LINKID;
  // An object left out of registration is saved as a null link instead of failing the save.
  if (object && !m_saveMap.GetAt(object, index)) index = NULL_LINKID;
  SaveValue(index);
}

uint32_t NiStream::GetGroupIndex(const NiObjectGroup* group) const {
  if (!group) return 0;
  for (uint32_t i = 1; i < m_saveGroups.size(); ++i)
    if (m_saveGroups[i] == group) return i;
  return 0;
}

bool NiStream::SaveStream() {
  m_writeFailed = false;
  // Checked before the first byte is written, as the registration below calls each top object
  // directly.
  for (uint32_t i = 0; i < m_topObjects.size(); ++i)
    if (!m_topObjects[i]) {
      plat::Log("scene files: a null top-level object cannot be saved");
      return false;
    }
  m_objects.clear();
  m_saveMap.RemoveAll();
  // Registration fills m_objects and the save strings. The counts and tables written next depend
  // on it, so it has to finish before any output.
  for (uint32_t i = 0; i < m_topObjects.size(); ++i) m_topObjects[i]->RegisterForSave(*this);
  const uint32_t count = m_objects.size();
  m_objectSizes.clear();
  m_objectSizes.resize(count);

  m_output->SetEndianSwap(false);
  const uint32_t headerLength = static_cast<uint32_t>(std::strlen(ms_pcHeaderLine));
  if (m_output->PutS(ms_pcHeaderLine) != headerLength) m_writeFailed = true;
  const uint8_t endian = 1;
  SaveValue(ms_uiNifVersion);
  SaveValue(endian);
  SaveValue(ms_uiNifUserDefinedVersion);
  SaveValue(count);
  m_output->SetEndianSwap(endian != 1);

  // Class names, each once, in order of first use.
  NiVector<const char*> names;
  NiVector<uint16_t> indices;
  indices.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = m_objects[i]->GetStreamableClassRecord()->GetName();
    uint32_t k = 0;
    while (k < names.size() && std::strcmp(names[k], name) != 0) ++k;
    if (k == names.size()) names.push_back(name);
    indices[i] = static_cast<uint16_t>(k);
  }
  SaveValue(static_cast<uint16_t>(names.size()));
  for (const char* name : names) SaveCString(name);
  for (uint32_t i = 0; i < count; ++i)
    SaveValue(static_cast<uint16_t>(indices[i] | (m_objects[i]->IsSkippableOnLoad() ? 0x8000 : 0)));

  const uint32_t sizesAt = m_output->GetPosition();
  // Record sizes are not known yet, so zeros hold the place until the records are written.
  for (uint32_t i = 0; i < count; ++i) SaveValue(uint32_t(0));

  uint32_t longest = 0;
  for (const NiFixedString& s : m_saveStrings)
    if (s.GetLength() > longest) longest = s.GetLength();
  SaveValue(m_saveStrings.size());
  SaveValue(longest);
  for (const NiFixedString& s : m_saveStrings) SaveCString(s);

  m_saveGroups.clear();
  // Slot 0 is a placeholder, so GetGroupIndex can return 0 for no group and real groups start at
  // 1.
  m_saveGroups.push_back(nullptr);
  NiVector<uint32_t> groupSizes;
  groupSizes.push_back(0);
  for (uint32_t i = 0; i < count; ++i) {
    const NiObjectGroup* g = m_objects[i]->GetGroup();
    if (!g) continue;
    uint32_t k = GetGroupIndex(g);
    if (k == 0) {
      k = m_saveGroups.size();
      m_saveGroups.push_back(g);
      groupSizes.push_back(0);
    }
    // A group's size is the sum over its member objects. On loading, that much is given to
    // NiObjectGroup::Create.
    groupSizes[k] += m_objects[i]->GetDataSize();
  }
  SaveValue(m_saveGroups.size() - 1);
  for (uint32_t k = 1; k < groupSizes.size(); ++k) SaveValue(groupSizes[k]);

  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t start = m_output->GetPosition();
    m_objects[i]->SaveToStream(*this);
    m_objectSizes[i] = m_output->GetPosition() - start;
  }

  SaveValue(m_topObjects.size());
  for (uint32_t i = 0; i < m_topObjects.size(); ++i) SaveLinkID(m_topObjects[i]);

  // Moves back from the end of the footer to the placeholder table and overwrites it with the
  // measured sizes. The distance is negative, so it is worked out in signed 64-bit arithmetic.
  m_output->SeekRelative(static_cast<int32_t>(int64_t(sizesAt) - m_output->GetPosition()));
  for (uint32_t i = 0; i < count; ++i) SaveValue(m_objectSizes[i]);

  // The table was needed only for numbering; the top objects keep their own references.
  ReleaseObjectTable();
  m_saveMap.RemoveAll();
  m_saveGroups.clear();
  // Write errors are collected along the way and checked once here, after the tables have been
  // released, so a failed save cleans up as well.
  if (m_writeFailed || !m_output->IsGood()) {
    plat::Log("scene files: '%s': the save could not be written whole",
              plat::PrintableName(m_fileName).c_str());
    return false;
  }
  return true;
}
