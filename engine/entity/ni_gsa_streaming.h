#pragma once
// GSA scene files: XML text listing every entity and component once under
// a link ID, then the scenes that refer to them. Reading checks what the
// file claims (link IDs unknown, repeated or of the wrong kind, masters in
// a ring) and leaves no scene behind when anything fails.
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/entity/ni_entity_interface.h"
#include "engine/entity/ni_scene_file_streaming.h"
#include "engine/entity/ni_xml_cursor.h"

// "GSA" and the file-dialog filter, while the library runs.
const NiFixedString& GSAFormatName();
const NiFixedString& GSAFileDescription();
void NiGSACreateNames();
void NiGSAReleaseNames();

class NiGSAStreaming : public NiSceneFileStreaming {
 public:
  static constexpr uint32_t NO_LINK = 4294967295u;

  // File names are data names under the data root.
  bool Load(const char* fileName) override;
  // The same from text already in memory; the name gives the context and
  // the folder asset paths are relative to.
  bool LoadText(const char* text, size_t length, const char* fileName);
  bool Save(const char* fileName) override;
  NiFixedString GetFormat() override { return GSAFormatName(); }
  NiFixedString GetFileDescription() override { return GSAFileDescription(); }

  // The text of the last error context ("GSA File Error: " and the file).
  const std::string& GetErrorContext() const { return m_kContext; }
  // A data name in the form asset paths take, relative to a folder (".\"
  // first) or, reading, back from one; empty when it cannot be made.
  static std::string MakeRelative(const std::string& path, const std::string& folder);
  static std::string MakeAbsolute(const std::string& path, const std::string& folder);

 private:
  using Object = NiEntityPropertyInterface;
  void Reset();
  bool Finish(bool parsed);
  void SetFileContext(const char* fileName);
  void Report(const char* message, const NiFixedString& object = NiFixedString(),
              const NiFixedString& property = NiFixedString());
  bool ReadFile();
  bool CreateObjects();
  bool ReadObjects();
  bool ReadObject(Object* object);
  bool ReadProperty(Object* object);
  bool ReadPropertyValue(Object* object, const NiFixedString& type, const NiFixedString& name);
  bool ReadOneValue(Object* object, uint32_t type, const NiFixedString& typeName,
                    const NiFixedString& name, uint32_t index);
  bool ReadScenes();
  bool ReadScene(NiScene* scene);
  void ReadSelectionSets(NiScene* scene);
  void KeepPointedEntities();
  // A link attribute: false when missing or unreadable; `id` is NO_LINK for
  // "NULL".
  bool ReadLink(const char* attribute, uint32_t& id) const;
  Object* Find(uint32_t id) const;
  NiEntityInterface* FindEntity(uint32_t id) const;

  void NumberObjects();
  void Visit(Object* object);
  bool WriteObjects();
  void WriteEntity(NiEntityInterface* entity);
  void WriteComponent(NiEntityComponentInterface* component);
  void WriteTemplateID(Object* object);
  void WriteProperty(Object* object, const NiFixedString& name);
  void WriteValue(Object* object, const NiFixedString& name, const NiFixedString& type,
                  uint32_t index);
  void WriteScene(NiScene* scene);
  void WriteLink(const char* attribute, Object* object);

  std::unordered_map<Object*, uint32_t> m_kObjectToID;
  std::unordered_map<uint32_t, NiInterfacePtr<Object>> m_kIDToObject;
  std::vector<Object*> m_kNumbered;  // by link ID while saving
  NiXmlCursor m_kCursor;
  std::string m_kFolder;
  std::string m_kContext;
  NiFixedString m_kContextName;
};
