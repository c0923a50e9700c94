/*
Shader description:
TRANSFORM = 2
OUTPUTWORLDPOS = 0
OUTPUTWORLDNBT = 0
OUTPUTWORLDVIEW = 0
OUTPUTTANGENTVIEW = 0
NORMAL = 0
SPECULAR = 0
FOGTYPE = 0
ENVMAPTYPE = 0
PROJLIGHTMAPCOUNT = 0
PROJLIGHTMAPTYPES = 0
PROJSHADOWMAPCOUNT = 0
PROJSHADOWMAPTYPES = 0
OUTPUTUVCOUNT = 1
UVSET00 = 0
UVSET00TEXOUTPUT = 0
UVSET01 = 0
UVSET01TEXOUTPUT = 0
UVSET02 = 0
UVSET02TEXOUTPUT = 0
UVSET03 = 0
UVSET03TEXOUTPUT = 0
UVSET04 = 0
UVSET04TEXOUTPUT = 0
UVSET05 = 0
UVSET05TEXOUTPUT = 0
UVSET06 = 0
UVSET06TEXOUTPUT = 0
UVSET07 = 0
UVSET07TEXOUTPUT = 0
UVSET08 = 0
UVSET08TEXOUTPUT = 0
UVSET09 = 0
UVSET09TEXOUTPUT = 0
UVSET10 = 0
UVSET10TEXOUTPUT = 0
UVSET11 = 0
UVSET11TEXOUTPUT = 0
POINTLIGHTCOUNT = 0
SPOTLIGHTCOUNT = 0
DIRLIGHTCOUNT = 0
VERTEXCOLORS = 0
VERTEXLIGHTSONLY = 0
AMBDIFFEMISSIVE = 0
LIGHTINGMODE = 0
APPLYMODE = 0
*/

//---------------------------------------------------------------------------
// Constant variables:
//---------------------------------------------------------------------------

float4x4 g_ViewProj;
float4x3 g_BoneMatrix3[4];
float4x4 g_SkinWorld;
//---------------------------------------------------------------------------
// Functions:
//---------------------------------------------------------------------------

/*
This fragment is responsible for blending the first four bone matrices
and applying them and the skin-to-world transform to the position.
*/

void TransformSkinnedPositionNoIndices(float3 Position,
    float4 BlendWeights,
    float4x3 Bones[4],
    float4x4 SkinToWorldTransform,
    out float4 WorldPos,
    out float4x4 SkinBoneTransform)
{
    float lastWeight = 1.0 - BlendWeights[0] - BlendWeights[1] - BlendWeights[2];
    float4x3 blended = Bones[0] * BlendWeights[0];
    blended += Bones[1] * BlendWeights[1];
    blended += Bones[2] * BlendWeights[2];
    blended += Bones[3] * lastWeight;
    SkinBoneTransform = float4x4(float4(blended[0], 0.0), float4(blended[1], 0.0),
        float4(blended[2], 0.0), float4(blended[3], 1.0));
    float3 skinned = mul(float4(Position, 1.0), blended);
    WorldPos = mul(float4(skinned, 1.0), SkinToWorldTransform);
}
//---------------------------------------------------------------------------
/*
This fragment is responsible for applying the view-projection matrix
to the world position.
*/

void ProjectPositionWorldToProj(float4 WorldPosition,
    float4x4 ViewProjection,
    out float4 ProjPos)
{
    ProjPos = mul(WorldPosition, ViewProjection);
}
//---------------------------------------------------------------------------
//---------------------------------------------------------------------------
// Input:
//---------------------------------------------------------------------------

struct Input
{
    float3 Position : POSITION0;
    float4 BlendWeights : BLENDWEIGHT0;
    float2 UVSet0 : TEXCOORD0;

};

//---------------------------------------------------------------------------
// Output:
//---------------------------------------------------------------------------

struct Output
{
    float4 PosProjected : POSITION0;
    float2 UVSet0 : TEXCOORD0;

};

//---------------------------------------------------------------------------
// Main():
//---------------------------------------------------------------------------

Output Main(Input In)
{
    Output Out;
	// Function call #0
    float4 WorldPos_CallOut0;
    float4x4 SkinBoneTransform_CallOut0;
    TransformSkinnedPositionNoIndices(In.Position, In.BlendWeights, 
        g_BoneMatrix3, g_SkinWorld, WorldPos_CallOut0, 
        SkinBoneTransform_CallOut0);

	// Function call #1
    ProjectPositionWorldToProj(WorldPos_CallOut0, g_ViewProj, Out.PosProjected);

    Out.UVSet0 = In.UVSet0;
    return Out;
}

