/*
 * Keeps texture records in a vector of slots, with a second vector for shader maps that is null
 * until there is one to hold. Each entry is a Map or a class derived from it, which packs texture
 * index, filter and clamp into a 16-bit word and may own a transform. The property packs its own
 * settings the same way, so its accessors mostly shift and mask. Lookups return null for an absent
 * record, and callers must test for that. Loading, saving, comparing and copying a record go
 * through virtual methods, because slots hold derived records as Map pointers.
 */
#pragma once
// Which textures a geometry is drawn with and how: named map slots (base,
// dark, detail, gloss, glow, bump, normal, parallax), decal maps behind
// them, optional shader maps by number, and an apply mode.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_property.h"
#include "engine/core/ni_texture.h"
#include "engine/core/ni_texture_transform.h"

class NiTexturingProperty : public NiProperty {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  enum ApplyMode : uint32_t {
    APPLY_REPLACE = 0,
    APPLY_DECAL = 1,
    APPLY_MODULATE = 2,
    APPLY_DEPRECATED_3 = 3,
    APPLY_DEPRECATED_4 = 4,
  };
  // The values act as two bits: bit 0 means T wraps and bit 1 means S wraps, so WRAP_S_CLAMP_T is
  // 2. They must fit the two-bit clamp field of a map's flags.
  enum ClampMode : uint32_t { CLAMP_S_CLAMP_T, CLAMP_S_WRAP_T, WRAP_S_CLAMP_T, WRAP_S_WRAP_T };
  enum FilterMode : uint32_t {
    FILTER_NEAREST,
    FILTER_BILERP,
    FILTER_TRILERP,
    FILTER_NEAREST_MIPNEAREST,
    FILTER_NEAREST_MIPLERP,
    FILTER_BILERP_MIPNEAREST,
  };
  // The numbers are positions in the slot vector. Named maps take 0 to 7 and decals follow, so
  // decal 2 sits in slot 10.
  enum MapIndex : uint32_t {
    BASE_INDEX = 0,
    DARK_INDEX = 1,
    DETAIL_INDEX = 2,
    GLOSS_INDEX = 3,
    GLOW_INDEX = 4,
    BUMP_INDEX = 5,
    NORMAL_INDEX = 6,
    PARALLAX_INDEX = 7,
    DECAL_BASE = 8,
  };
  static constexpr uint32_t MAP_NAME_COUNT = 10;

  class Map : public NiMemObject {
    friend class NiCloneRestore;

   public:
    Map() = default;
    Map(NiTexture* texture, uint32_t set, uint32_t clamp = WRAP_S_WRAP_T,
        uint32_t filter = FILTER_BILERP, NiTextureTransform* transform = nullptr) {
      // The member defaults are already in place here, so m_pkTransform is null and the flags are
      // 0x3100 when InitWithTexture starts.
      InitWithTexture(texture, set, clamp, filter, transform);
    }
    // The destructor deletes m_pkTransform, so a member-wise copy would leave two records deleting
    // the same transform. Copy() is the way to duplicate one.
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;
    virtual ~Map() { delete m_pkTransform; }
    virtual void Load(NiStream& stream);
    virtual void Save(NiStream& stream) const;
    // Each record class here returns its own number, 0 to 3, so a further derived class needs an
    // unused one.
    virtual uint32_t GetMapType() const { return 0; }
    virtual bool IsEqual(const Map& other) const;
    // A record of the same class with the same values (transform copied).
    virtual Map* Copy() const;

    void InitWithTexture(NiTexture* texture, uint32_t set, uint32_t clamp, uint32_t filter,
                         NiTextureTransform* transform);
    NiTexture* GetTexture() const { return m_spTexture; }
    void SetTexture(NiTexture* texture) { m_spTexture = texture; }
    uint16_t GetFlags() const { return m_usFlags; }
    // The index takes bits 0 to 7 of the flags, the filter bits 8 to 11 and the clamp mode bits 12
    // and 13.
    uint32_t GetTextureIndex() const { return m_usFlags & 0xFF; }
    uint32_t GetFilterMode() const { return (m_usFlags >> 8) & 0xF; }
    uint32_t GetClampMode() const { return (m_usFlags >> 12) & 0x3; }
    NiTextureTransform* GetTextureTransform() const { return m_pkTransform; }
    void SetTextureTransform(NiTextureTransform* transform);

   protected:
    void CopyInto(Map& out) const;

   private:
    NiTexturePtr m_spTexture;
    // 0x3100 unpacks to texture index 0, filter 1 (FILTER_BILERP) and clamp 3 (WRAP_S_WRAP_T),
    // matching the constructor's default arguments.
    uint16_t m_usFlags = 0x3100;
    NiTextureTransform* m_pkTransform = nullptr;
  };

  class BumpMap : public Map {
   public:
    void Load(NiStream& stream) override;
    void Save(NiStream& stream) const override;
    uint32_t GetMapType() const override { return 1; }
    bool IsEqual(const Map& other) const override;
    Map* Copy() const override;
    float m_fLumaScale = 1.0f;
    float m_fLumaOffset = 0.0f;
    float m_fBumpMat[2][2] = {{0.5f, 0.0f}, {0.0f, 0.5f}};
  };

  class ParallaxMap : public Map {
   public:
    void Load(NiStream& stream) override;
    void Save(NiStream& stream) const override;
    uint32_t GetMapType() const override { return 2; }
    bool IsEqual(const Map& other) const override;
    Map* Copy() const override;
    float m_fOffset = 0.5f;
  };

  class ShaderMap : public Map {
   public:
    ShaderMap() = default;
    ShaderMap(NiTexture* texture, uint32_t set, uint32_t id) : Map(texture, set), m_uiID(id) {}
    void Load(NiStream& stream) override;
    void Save(NiStream& stream) const override;
    uint32_t GetMapType() const override { return 3; }
    bool IsEqual(const Map& other) const override;
    Map* Copy() const override;
    uint32_t m_uiID = 0;
  };

  NiTexturingProperty();
  // A base map of a new source texture made from the pixels.
  explicit NiTexturingProperty(NiPixelData* pixels);
  ~NiTexturingProperty() override;
  static NiObject* CreateObject();

  int32_t Type() const override { return TEXTURING; }
  uint16_t GetFlags() const { return m_usFlags; }
  uint32_t GetApplyMode() const { return (m_usFlags >> 1) & 0x7; }
  void SetApplyMode(uint32_t mode) {
    // Clears bits 1 to 3 and leaves the multitexture bit and decal count alone. From the default
    // 4, APPLY_DECAL gives (4 & ~0xE) | 2, which is 2.
    m_usFlags = uint16_t((m_usFlags & ~0xEu) | ((mode & 7) << 1));
  }
  bool GetMultiTexture() const { return (m_usFlags & 1) != 0; }
  uint32_t GetDecalMapCount() const { return (m_usFlags >> 4) & 0xFF; }

  uint32_t GetMapCount() const { return uint32_t(m_kMaps.size()); }
  // Null has two meanings to a caller: the index is past the end, or the slot exists but is empty.
  Map* GetMap(uint32_t index) const { return index < m_kMaps.size() ? m_kMaps[index] : nullptr; }
  // The slot takes the record (the one it held is deleted).
  void SetMap(uint32_t index, Map* map);
  Map* GetBaseMap() const { return GetMap(BASE_INDEX); }
  void SetBaseMap(Map* map) { SetMap(BASE_INDEX, map); }
  NiTexture* GetBaseTexture() const { return GetBaseMap() ? GetBaseMap()->GetTexture() : nullptr; }
  Map* GetDecalMap(uint32_t i) const { return GetMap(DECAL_BASE + i); }
  void SetDecalMap(uint32_t i, Map* map);

  uint32_t GetShaderMapCount() const {
    return m_pkShaderMaps ? uint32_t(m_pkShaderMaps->size()) : 0;
  }
  ShaderMap* GetShaderMap(uint32_t i) const {
    // A null vector counts as zero entries, so this one bound test also keeps the null pointer
    // from being dereferenced.
    return i < GetShaderMapCount() ? (*m_pkShaderMaps)[i] : nullptr;
  }
  void SetShaderMap(uint32_t i, ShaderMap* map);

  static const NiFixedString& GetMapNameFromIndex(uint32_t index);
  static bool GetMapIndexFromName(const NiFixedString& name, uint32_t& index);
  static void CreateMapNames();
  static void ReleaseMapNames();

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  void UpdateMultiTextureFlag(uint32_t changedIndex);
  void SetDecalCount(uint32_t count) {
    // The count lives in bits 4 to 11, so 3 is stored as 0x30 and the apply mode below it is kept.
    m_usFlags = uint16_t((m_usFlags & ~0x0FF0u) | ((count & 0xFF) << 4));
  }

  // Bit 0 is multitexture, bits 1 to 3 the apply mode, bits 4 to 11 the decal count. The default 4
  // therefore means APPLY_MODULATE, no multitexture and no decals.
  uint16_t m_usFlags = 4;
  std::vector<Map*> m_kMaps;
  std::vector<ShaderMap*>* m_pkShaderMaps = nullptr;
};
using NiTexturingPropertyPtr = NiPointer<NiTexturingProperty>;
