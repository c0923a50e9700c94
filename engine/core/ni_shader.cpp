/*
 * Defines the base shader's class record and its default vertex input, a single three-float
 * position.
 */
#include "engine/core/ni_shader.h"

NiClassRecord NiShader::ms_RTTI("NiShader", nullptr);

bool NiShader::GetVertexInputSemantics(NiShaderElementList& list) {
  list.clear();
  NiShaderElement position;
  position.m_uiKind = 0;
  position.m_uiType = NiShaderElement::TYPE_FLOAT3;
  if (const NiFixedString* name = NiShaderSemantics::GetName(0)) position.m_kSemantic = *name;
  list.push_back(position);
  NiShaderElement end;
  // This entry only closes the list; it describes no input.
  end.m_uiUsageIndex = NiShaderElement::kEndOfList;
  list.push_back(end);
  return true;
}
