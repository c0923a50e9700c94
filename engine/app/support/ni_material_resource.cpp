/*
 * Duplicates a variable by filling a new object slot by slot, five texts and four numbers.
 */
#include "engine/app/support/ni_material_resource.h"

NiMaterialResource* NiMaterialResource::Clone() const {
  NiMaterialResource* copy = new NiMaterialResource;
  for (int i = 0; i < kTextCount; ++i) copy->m_akText[i] = m_akText[i];
  for (int i = 0; i < kNumberCount; ++i) copy->m_auiNumber[i] = m_auiNumber[i];
  return copy;
}
