#pragma once
// The cheap stand-in of an object that is not instantiated as one: kept in
// the dummy pool and linked into the dummies list of every sector it
// touches, remembering its nodes so that it leaves them without searching.
#include <cstddef>
#include <cstdint>

#include "world/entities/entity.h"

struct EntryInfoNode;

class CDummy : public CEntity {
 public:
  EntryInfoNode* sectorNodes = nullptr;
  int32_t word = 0;  // collectible id of a dummy object

  CDummy();
  ~CDummy() override;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);

  void Add() override;
  void Remove() override;
  void SetupLighting() override {}

  int32_t CountSectorNodes() const;
  static bool IsValidPointer(const CEntity* pointer);
};

class CDummyObject : public CDummy {
 public:
  CDummyObject() = default;
  // Takes over the object's model, render object, area and collectible id.
  explicit CDummyObject(class CObject* object);
};
