/*
 * Defines the run-time type records and constructors of four fragment materials. Each record names
 * NiFragmentMaterial's record as its parent, and GetClassRecord hands it out. The three
 * shadow-writing materials give the base constructor the same numbers and descriptor name and
 * differ only in material name, while the blur material passes numbers and a descriptor of its
 * own.
 */
#include "engine/core/ni_shadow_materials.h"

NiClassRecord NiDirectionalShadowWriteMaterial::ms_RTTI("NiDirectionalShadowWriteMaterial",
                                                        &NiFragmentMaterial::ms_RTTI);
NiClassRecord NiPointShadowWriteMaterial::ms_RTTI("NiPointShadowWriteMaterial",
                                                  &NiFragmentMaterial::ms_RTTI);
NiClassRecord NiSpotShadowWriteMaterial::ms_RTTI("NiSpotShadowWriteMaterial",
                                                 &NiFragmentMaterial::ms_RTTI);
NiClassRecord NiVSMBlurMaterial::ms_RTTI("NiVSMBlurMaterial", &NiFragmentMaterial::ms_RTTI);

NiDirectionalShadowWriteMaterial::NiDirectionalShadowWriteMaterial()
    : NiFragmentMaterial("NiDirShadowWriteMat", 2, 0, 3, "NiStandardMaterialDescriptor") {}

NiPointShadowWriteMaterial::NiPointShadowWriteMaterial()
    : NiFragmentMaterial("NiPointShadowWriteMat", 2, 0, 3, "NiStandardMaterialDescriptor") {}

NiSpotShadowWriteMaterial::NiSpotShadowWriteMaterial()
    : NiFragmentMaterial("NiSpotShadowWriteMat", 2, 0, 3, "NiStandardMaterialDescriptor") {}

NiVSMBlurMaterial::NiVSMBlurMaterial()
    : NiFragmentMaterial("NiVSMBlurMaterial", 1, 0, 1, "NiVSMBlurMaterialDescriptor") {}
