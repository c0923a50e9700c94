/*
Shader description:
TRANSFORM = 0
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
POINTLIGHTCOUNT = 2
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
float4x4 g_World;
float3 g_EyePos;
//---------------------------------------------------------------------------
// Functions:
//---------------------------------------------------------------------------

/*
This fragment is responsible for applying the world transform to the
position.
*/

void TransformPosition(float3 Position,
    float4x4 World,
    out float4 WorldPos)
{
    WorldPos = mul(float4(Position, 1.0), World);
}
//---------------------------------------------------------------------------
/*
This fragment is responsible for the world-space vector from the
position to the camera. It is not normalized.
*/

void CalculateViewVector(float4 WorldPos,
    float3 CameraPos,
    out float3 WorldViewVector)
{
    WorldViewVector = CameraPos - WorldPos.xyz;
}
//---------------------------------------------------------------------------
/*
This fragment is responsible for applying the world transform to the
normal. The result is not normalized.
*/

void TransformNormal(float3 Normal,
    float4x4 World,
    out float3 WorldNrm)
{
    WorldNrm = mul(Normal, (float3x3)World);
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
/*
This fragment is responsible for reflecting the view vector about the
world normal.
*/

void WorldReflect(float3 WorldNrm,
    float3 WorldViewVector,
    bool NormalizeNormal,
    out float3 WorldReflect)
{
    float3 n = WorldNrm;
    if (NormalizeNormal)
    {
        n = normalize(n);
    }
    WorldReflect = reflect(-WorldViewVector, n);
}
//---------------------------------------------------------------------------
//---------------------------------------------------------------------------
// Input:
//---------------------------------------------------------------------------

struct Input
{
    float3 Position : POSITION0;
    float3 Normal : NORMAL0;
    float2 UVSet0 : TEXCOORD0;

};

//---------------------------------------------------------------------------
// Output:
//---------------------------------------------------------------------------

struct Output
{
    float4 PosProjected : POSITION0;
    float2 UVSet0 : TEXCOORD0;
    float3 WorldReflect : TEXCOORD1;

};

//---------------------------------------------------------------------------
// Main():
//---------------------------------------------------------------------------

Output Main(Input In)
{
    Output Out;
	// Function call #0
    float4 WorldPos_CallOut0;
    TransformPosition(In.Position, g_World, WorldPos_CallOut0);

	// Function call #1
    float3 WorldViewVector_CallOut1;
    CalculateViewVector(WorldPos_CallOut0, g_EyePos, WorldViewVector_CallOut1);

	// Function call #2
    float3 WorldNrm_CallOut2;
    TransformNormal(In.Normal, g_World, WorldNrm_CallOut2);

	// Function call #3
    float3 WorldNrm_CallOut3;
    TransformNormal(In.Normal, g_World, WorldNrm_CallOut3);

	// Function call #4
    ProjectPositionWorldToProj(WorldPos_CallOut0, g_ViewProj, Out.PosProjected);

	// Function call #5
    float3 WorldViewVector_CallOut5;
    CalculateViewVector(WorldPos_CallOut0, g_EyePos, WorldViewVector_CallOut5);

	// Function call #6
    float3 WorldReflect_CallOut6;
    WorldReflect(WorldNrm_CallOut2, WorldViewVector_CallOut1, bool(true), 
        WorldReflect_CallOut6);

	// Function call #7
    WorldReflect(WorldNrm_CallOut3, WorldViewVector_CallOut5, bool(true), 
        Out.WorldReflect);

    Out.UVSet0 = In.UVSet0;
    return Out;
}

