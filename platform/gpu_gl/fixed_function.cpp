/*
 * Builds GLSL 330 source by joining fixed blocks of shader text with small generated pieces; it
 * makes no OpenGL calls itself. In both halves the shading code works on ff_ globals, and a
 * replaceable middle part moves those to or from varyings: emit() in the vertex text, fetch() in
 * the pixel text. That part is a fixed block when both halves are generated, otherwise it is
 * written from the ProgramInfo varyings of the program in the other stage, matched by usage and
 * index. WrapGeometryText works on finished vertex text and reads its output declarations back
 * line by line. Uniform names, attribute locations and varying names join the pieces, so they must
 * change in step.
 */
#include "platform/gpu_gl/fixed_function.h"

#include <vector>

#include "platform/gpu.h"

#if GAME_GPU_GL

namespace plat::gpu::gl {

// Indexed by FixedUniform, so the order has to follow the enum exactly; a name out of place would
// send one slot's value to another uniform. The size comes from the enum as well, so a slot added
// there without a name here leaves a null pointer at the end of the array.
const char* const kFixedUniformNames[kFixedUniformCount] = {
    "u_vp",         "u_viewport",     "u_screen",        "gpu_alpha_func", "gpu_alpha_ref",
    "u_fogMode",    "u_fog",          "u_fogColour",     "u_view",         "u_worlds",
    "u_blend",      "u_indexed",      "u_indexScale",    "u_lighting",     "u_ambient",
    "u_matDiffuse", "u_matAmbient",   "u_matEmissive",   "u_matSource",    "u_lightCount",
    "u_lightType",  "u_lightDiffuse", "u_lightAmbient",  "u_lightPos",     "u_lightDir",
    "u_lightAtt",   "u_lightSpot",    "u_lightSpecular", "u_matSpecular",  "u_matPower",
    "u_specular",   "u_eye",          "u_coordIndex",    "u_texGen",       "u_texCount",
    "u_texMatrix",  "u_setSize",      "u_localViewer",   "u_vertexFog",    "u_stageCount",
    "u_stage",      "u_colourArgs",   "u_alphaArgs",     "u_stageConst",   "u_tfactor",
    "u_cubeStages", "u_bump",         "u_bumpL",         "u_pointSprite",  "gpu_fog_mode",
    "gpu_fog",      "gpu_fog_colour", "u_pointScale",    "u_pointSize",    "u_wrap"};

namespace {

constexpr uint8_t kFogUsage = 11;  // the FOG semantic

// Vectors stand on the left of the matrices, so a position is a row. With u_blend = 2 and weights
// 0.5 and 0.3, place() gives the third matrix the remaining 0.2; a negative u_blend skips
// blending. main() must set ff_spec before ff_col, because lit() overwrites ff_spec. emit() is
// only declared here, so the text joined on behind has to define it. The last line flips y and
// maps depth from 0..w to -w..w: with w = 1, z = 0 becomes -1 and z = 1 stays 1.
const char kVertexHead[] = R"(#version 330
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_col;
layout(location = 2) in vec4 a_uv0;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in vec4 a_uv1;
layout(location = 5) in vec4 a_uv2;
layout(location = 6) in vec4 a_uv3;
layout(location = 7) in vec4 a_uv4;
layout(location = 8) in vec4 a_uv5;
layout(location = 9) in vec4 a_uv6;
layout(location = 10) in vec4 a_uv7;
layout(location = 11) in vec4 a_weights;
layout(location = 12) in vec4 a_indices;
layout(location = 13) in vec4 a_spec;
uniform mat4 u_vp;
uniform mat4 u_view;
uniform mat4 u_worlds[4];
uniform int u_blend;
uniform int u_indexed;
uniform float u_indexScale;
uniform int u_lighting;
uniform vec4 u_ambient;
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matEmissive;
uniform ivec4 u_matSource;
uniform int u_lightCount;
uniform int u_lightType[8];
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightAmbient[8];
uniform vec3 u_lightPos[8];
uniform vec3 u_lightDir[8];
uniform vec4 u_lightAtt[8];
uniform vec3 u_lightSpot[8];
uniform vec4 u_lightSpecular[8];
uniform vec4 u_matSpecular;
uniform float u_matPower;
uniform int u_specular;
uniform vec3 u_eye;
uniform vec4 u_viewport;
uniform int u_screen;
uniform int u_coordIndex[8];
uniform int u_texGen[8];
uniform int u_texCount[8];
uniform mat4 u_texMatrix[8];
uniform int u_setSize[8];
uniform int u_localViewer;
uniform int u_vertexFog;
uniform vec3 u_fog;
// Point size: A, B, C and whether it scales with distance; the size and
// its bounds.
uniform vec4 u_pointScale;
uniform vec3 u_pointSize;
vec4 ff_col;
vec3 ff_spec;
vec4 ff_uv[8];
float ff_depth;
float ff_fog;
vec4 ff_wpos;
vec3 ff_wnormal;
// The world position and normal: the world alone, or blended over up to
// four matrices by the vertex's weights (the last takes what the others
// leave), picked by its indices when indexed.
void place() {
  if (u_blend < 0) {
    ff_wpos = a_pos * u_worlds[0];
    ff_wnormal = (vec4(a_normal, 0.0) * u_worlds[0]).xyz;
    return;
  }
  float rest = 1.0;
  ff_wpos = vec4(0.0);
  ff_wnormal = vec3(0.0);
  for (int k = 0; k <= u_blend; ++k) {
    float w = k < u_blend ? a_weights[k] : rest;
    rest -= w;
    int m = k;
    if (u_indexed != 0) {
      m = int(a_indices[k] * u_indexScale + 0.5);
      if (m < 0 || m > 3) m = 0;
    }
    ff_wpos += w * (a_pos * u_worlds[m]);
    ff_wnormal += w * (vec4(a_normal, 0.0) * u_worlds[m]).xyz;
  }
}
vec4 source(int s, vec4 m) { return s == 1 ? a_col : s == 2 ? a_spec : m; }
float spotFactor(int i, vec3 l) {
  if (u_lightType[i] != 2) return 1.0;
  float dl = length(u_lightDir[i]);
  float rho = dl > 0.0 ? dot(-u_lightDir[i] / dl, l) : 1.0;
  vec3 c = u_lightSpot[i];
  if (rho > c.x) return 1.0;
  if (rho <= c.y) return 0.0;
  float x = (rho - c.y) / (c.x - c.y);
  return c.z == 0.0 ? 1.0 : pow(x, c.z);
}
vec4 lit() {
  vec3 wp = ff_wpos.xyz;
  vec3 n = ff_wnormal;
  float len = length(n);
  n = len > 0.0 ? n / len : vec3(0.0);
  vec4 dm = source(u_matSource.x, u_matDiffuse);
  vec3 sm = source(u_matSource.y, u_matSpecular).rgb;
  vec3 am = source(u_matSource.z, u_matAmbient).rgb;
  vec3 em = source(u_matSource.w, u_matEmissive).rgb;
  vec3 amb = u_ambient.rgb * am;
  vec3 dif = vec3(0.0);
  vec3 spec = vec3(0.0);
  vec3 toEye = u_eye - wp;
  float de = length(toEye);
  toEye = de > 0.0 ? toEye / de : vec3(0.0);
  for (int i = 0; i < u_lightCount; ++i) {
    vec3 l;
    float att = 1.0;
    if (u_lightType[i] == 3) {
      float dl = length(u_lightDir[i]);
      l = dl > 0.0 ? -u_lightDir[i] / dl : vec3(0.0);
    } else {
      vec3 d = u_lightPos[i] - wp;
      float dist = length(d);
      if (dist > u_lightAtt[i].w) continue;
      l = dist > 0.0 ? d / dist : vec3(0.0);
      float k = u_lightAtt[i].x + u_lightAtt[i].y * dist + u_lightAtt[i].z * dist * dist;
      att = k > 0.0 ? 1.0 / k : 1.0;
    }
    att *= spotFactor(i, l);
    amb += u_lightAmbient[i].rgb * am * att;
    float nl = dot(n, l);
    dif += max(nl, 0.0) * u_lightDiffuse[i].rgb * dm.rgb * att;
    if (u_specular != 0 && nl > 0.0) {
      vec3 h = toEye + l;
      float hl = length(h);
      float nh = hl > 0.0 ? max(dot(n, h / hl), 0.0) : 0.0;
      spec += (u_matPower > 0.0 ? pow(nh, u_matPower) : 1.0) * u_lightSpecular[i].rgb * att;
    }
  }
  ff_spec = clamp(spec * sm, 0.0, 1.0);
  return vec4(clamp(em + amb + dif, 0.0, 1.0), dm.a);
}
// A set as the stage's matrix reads it: missing coordinates after the
// last given are 1, then 0, so a two-coordinate set is (u, v, 1, 0).
vec4 expand(vec4 v, int n) {
  if (n == 1) return vec4(v.x, 1.0, 0.0, 0.0);
  if (n == 2) return vec4(v.xy, 1.0, 0.0);
  if (n == 3) return vec4(v.xyz, 1.0);
  return v;
}
void emit();
void main() {
  vec4 p;
  place();
  vec3 cpos = (ff_wpos * u_view).xyz;
  vec3 cnormal = (vec4(ff_wnormal, 0.0) * u_view).xyz;
  float cl = length(cnormal);
  cnormal = cl > 0.0 ? cnormal / cl : vec3(0.0);
  if (u_screen != 0) {
    p = vec4((a_pos.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
             1.0 - (a_pos.y - u_viewport.y) / u_viewport.w * 2.0, a_pos.z, 1.0);
  } else {
    p = ff_wpos * u_vp;
  }
  ff_spec = u_specular != 0 ? a_spec.rgb : vec3(0.0);
  ff_col = u_lighting != 0 && u_screen == 0 ? lit() : a_col;
  // Stage i's coordinates: the set its coordinate index names or ones made
  // from the camera-space normal, position or reflection, then its matrix.
  vec4 sets[8] = vec4[8](a_uv0, a_uv1, a_uv2, a_uv3, a_uv4, a_uv5, a_uv6, a_uv7);
  vec3 eyeDir = u_localViewer != 0 && length(cpos) > 0.0 ? normalize(cpos) : vec3(0.0, 0.0, 1.0);
  for (int i = 0; i < 8; ++i) {
    int g = u_texGen[i];
    vec4 c;
    if (g == 1) c = vec4(cnormal, 1.0);
    else if (g == 2) c = vec4(cpos, 1.0);
    else if (g == 3) c = vec4(reflect(eyeDir, cnormal), 1.0);
    else if (g == 4) {
      // The sphere map's centre faces the camera; its rows run down as y rises.
      vec3 r = reflect(eyeDir, cnormal);
      float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0) * (r.z - 1.0));
      c = m > 0.0 ? vec4(r.x / m + 0.5, 0.5 - r.y / m, 0.0, 1.0) : vec4(0.5, 0.5, 0.0, 1.0);
    }
    else c = expand(sets[u_coordIndex[i]], u_setSize[u_coordIndex[i]]);
    ff_uv[i] = u_texCount[i] != 0 ? c * u_texMatrix[i] : c;
  }
  ff_depth = u_screen != 0 ? 0.0 : cpos.z;
  // Vertex fog as a factor (1 leaves the colour), for pixel programs.
  ff_fog = 1.0;
  if (u_vertexFog == 3) {
    float range = u_fog.y - u_fog.x;
    ff_fog = range != 0.0 ? (u_fog.y - ff_depth) / range : 1.0;
  } else if (u_vertexFog == 1 || u_vertexFog == 2) {
    float e = ff_depth * u_fog.z;
    ff_fog = exp(-(u_vertexFog == 2 ? e * e : e));
  }
  ff_fog = clamp(ff_fog, 0.0, 1.0);
  // Scaled points are given in camera units: the viewport's height times the
  // size over the distance the factors make.
  float size = u_pointSize.x;
  if (u_pointScale.w != 0.0 && u_screen == 0) {
    float de = length(cpos);
    float k = u_pointScale.x + u_pointScale.y * de + u_pointScale.z * de * de;
    size = k > 0.0 ? u_viewport.w * size * sqrt(1.0 / k) : u_pointSize.z;
  }
  gl_PointSize = clamp(size, u_pointSize.y, u_pointSize.z);
  emit();
  gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
}
)";

// One varying a set, so a wrapping geometry stage can take each by name.
const char kOwnVertexOut[] = R"(out vec4 v_col;
out vec3 v_spec;
out vec4 v_uv0, v_uv1, v_uv2, v_uv3, v_uv4, v_uv5, v_uv6, v_uv7;
out float v_depth;
void emit() {
  v_col = ff_col;
  v_spec = ff_spec;
  v_uv0 = ff_uv[0];
  v_uv1 = ff_uv[1];
  v_uv2 = ff_uv[2];
  v_uv3 = ff_uv[3];
  v_uv4 = ff_uv[4];
  v_uv5 = ff_uv[5];
  v_uv6 = ff_uv[6];
  v_uv7 = ff_uv[7];
  v_depth = ff_depth;
}
)";

// An argument's low four bits pick its source, and 1 or an unlisted number means the current
// colour. Bit 16 inverts the value, then bit 32 spreads its alpha over all channels: 18 is one
// minus the texel, 50 is one minus the texel's alpha in every channel. op() returns the current
// value for an operation it does not list. The samplers are separate names behind if chains
// because GLSL 330 cannot index a sampler array by a loop variable. The initial values of the ff_
// globals stand in for whatever fetch() leaves unset.
const char kPixelHead[] = R"(#version 330
uniform sampler2D u_tex0, u_tex1, u_tex2, u_tex3, u_tex4, u_tex5, u_tex6, u_tex7;
uniform samplerCube u_cube0, u_cube1, u_cube2, u_cube3, u_cube4, u_cube5, u_cube6, u_cube7;
uniform int u_stageCount;
// Per stage: colour operation, alpha operation (0 passes the current value
// on), result to the temporary register, the coordinate that divides the
// others (0 for none, else its number from 1).
uniform ivec4 u_stage[8];
uniform ivec3 u_colourArgs[8];
uniform ivec3 u_alphaArgs[8];
uniform vec4 u_stageConst[8];
uniform vec4 u_tfactor;
uniform int u_coordIndex[8];
uniform int u_fogMode;
uniform vec3 u_fog;
uniform vec3 u_fogColour;
// Stages whose texture is a cube (bit per stage), sampled on unit 8 + i.
uniform int u_cubeStages;
// Per stage: the bump matrix, and the luminance scale and offset.
uniform vec4 u_bump[8];
uniform vec2 u_bumpL[8];
uniform int u_pointSprite;
layout(location = 0) out vec4 o_col;
vec4 ff_diffuse = vec4(1.0);
vec3 ff_specular = vec3(0.0);
vec4 ff_uv[8];
float ff_depth = 0.0;
float ff_fog = 1.0;
bool ff_vertexFog = false;
vec4 sampleStage(int i, vec4 uv) {
  if (((u_cubeStages >> i) & 1) != 0) {
    if (i == 0) return texture(u_cube0, uv.xyz);
    if (i == 1) return texture(u_cube1, uv.xyz);
    if (i == 2) return texture(u_cube2, uv.xyz);
    if (i == 3) return texture(u_cube3, uv.xyz);
    if (i == 4) return texture(u_cube4, uv.xyz);
    if (i == 5) return texture(u_cube5, uv.xyz);
    if (i == 6) return texture(u_cube6, uv.xyz);
    return texture(u_cube7, uv.xyz);
  }
  vec2 st = uv.xy;
  if (i == 0) return texture(u_tex0, st);
  if (i == 1) return texture(u_tex1, st);
  if (i == 2) return texture(u_tex2, st);
  if (i == 3) return texture(u_tex3, st);
  if (i == 4) return texture(u_tex4, st);
  if (i == 5) return texture(u_tex5, st);
  if (i == 6) return texture(u_tex6, st);
  return texture(u_tex7, st);
}
vec4 arg(int a, int i, vec4 cur, vec4 temp, vec4 tex) {
  int s = a & 15;
  vec4 v = cur;
  if (s == 0) v = ff_diffuse;
  else if (s == 2) v = tex;
  else if (s == 3) v = u_tfactor;
  else if (s == 4) v = vec4(ff_specular, 1.0);
  else if (s == 5) v = temp;
  else if (s == 6) v = u_stageConst[i];
  if ((a & 16) != 0) v = 1.0 - v;
  if ((a & 32) != 0) v = vec4(v.a);
  return v;
}
vec4 op(int o, vec4 a0, vec4 a1, vec4 a2, vec4 tex, vec4 cur) {
  if (o == 2) return a1;
  if (o == 3) return a2;
  if (o == 4) return a1 * a2;
  if (o == 5) return 2.0 * a1 * a2;
  if (o == 6) return 4.0 * a1 * a2;
  if (o == 7) return a1 + a2;
  if (o == 8) return a1 + a2 - 0.5;
  if (o == 9) return 2.0 * (a1 + a2 - 0.5);
  if (o == 10) return a1 - a2;
  if (o == 11) return a1 + a2 - a1 * a2;
  if (o == 12) return mix(a2, a1, ff_diffuse.a);
  if (o == 13) return mix(a2, a1, tex.a);
  if (o == 14) return mix(a2, a1, u_tfactor.a);
  if (o == 15) return a1 + a2 * (1.0 - tex.a);
  if (o == 16) return mix(a2, a1, cur.a);
  if (o == 18) return vec4(a1.rgb + a1.a * a2.rgb, a1.a);
  if (o == 19) return vec4(a1.rgb * a2.rgb + a1.a, a1.a);
  if (o == 20) return vec4((1.0 - a1.a) * a2.rgb + a1.rgb, a1.a);
  if (o == 21) return vec4((1.0 - a1.rgb) * a2.rgb + a1.a, a1.a);
  if (o == 24) return vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5));
  if (o == 25) return a0 + a1 * a2;
  if (o == 26) return mix(a2, a1, a0);
  return cur;
}
)";

// The names and types mirror kOwnVertexOut, and the two blocks must be edited together or the
// stages no longer link. ff_vertexFog stays false on this path, so main() works fog out per pixel
// from ff_depth.
const char kOwnPixelIn[] = R"(in vec4 v_col;
in vec3 v_spec;
in vec4 v_uv0, v_uv1, v_uv2, v_uv3, v_uv4, v_uv5, v_uv6, v_uv7;
in float v_depth;
void fetch() {
  ff_diffuse = v_col;
  ff_specular = v_spec;
  ff_uv = vec4[8](v_uv0, v_uv1, v_uv2, v_uv3, v_uv4, v_uv5, v_uv6, v_uv7);
  ff_depth = v_depth;
}
)";

// A bump stage changes neither cur nor temp. It leaves an offset and a luminance for the next
// stage, and both are reset right after that stage samples, so they never reach a later one. The
// alpha test sees the stages' alpha before specular and fog, and specular goes in before fog so
// that fog covers highlights too. Linear fog from 10 to 50 at depth 20 gives f = (50 - 20) / 40 =
// 0.75, which keeps three quarters of the colour. A program's own fog factor takes the place of
// this formula.
const char kPixelMain[] = R"(void main() {
  fetch();
  vec4 cur = ff_diffuse;
  vec4 temp = vec4(0.0);
  // A bump stage moves the next stage's coordinates by its matrix times the
  // texel's (du, dv), and with luminance scales that stage's texel.
  vec2 bumped = vec2(0.0);
  float luminance = 1.0;
  for (int i = 0; i < u_stageCount; ++i) {
    ivec4 s = u_stage[i];
    vec4 uv = ff_uv[i];
    if (u_pointSprite != 0) uv = vec4(gl_PointCoord, 0.0, 1.0);
    if (s.w > 0) {
      float q = s.w == 1 ? uv.x : s.w == 2 ? uv.y : s.w == 3 ? uv.z : uv.w;
      if (q != 0.0) uv = vec4(uv.xyz / q, 1.0);
    }
    uv.xy += bumped;
    vec4 t = sampleStage(i, uv) * vec4(vec3(luminance), 1.0);
    bumped = vec2(0.0);
    luminance = 1.0;
    if (s.x == 22 || s.x == 23) {
      vec4 m = u_bump[i];
      bumped = vec2(m.x * t.r + m.z * t.g, m.y * t.r + m.w * t.g);
      if (s.x == 23) luminance = clamp(t.b * u_bumpL[i].x + u_bumpL[i].y, 0.0, 1.0);
      continue;
    }
    ivec3 ca = u_colourArgs[i], aa = u_alphaArgs[i];
    vec4 c = s.x == 0 ? cur
                      : op(s.x, arg(ca.x, i, cur, temp, t), arg(ca.y, i, cur, temp, t),
                           arg(ca.z, i, cur, temp, t), t, cur);
    float a = s.y == 0 ? cur.a
                       : op(s.y, arg(aa.x, i, cur, temp, t), arg(aa.y, i, cur, temp, t),
                            arg(aa.z, i, cur, temp, t), t, cur).a;
    // A dot product fills all four channels.
    vec4 r = clamp(vec4(c.rgb, s.x == 24 ? c.a : a), 0.0, 1.0);
    if (s.z != 0) temp = r; else cur = r;
  }
  vec4 c = cur;
  if (!gpu_alpha_passes(c.a)) discard;
  c.rgb = min(c.rgb + ff_specular, vec3(1.0));
  if (ff_vertexFog) {
    c.rgb = mix(u_fogColour, c.rgb, clamp(ff_fog, 0.0, 1.0));
  } else if (u_fogMode != 0) {
    // f = 1 leaves the colour, f = 0 is all fog.
    float f;
    if (u_fogMode == 3) {
      float range = u_fog.y - u_fog.x;
      f = range != 0.0 ? (u_fog.y - ff_depth) / range : 1.0;
    } else {
      float e = ff_depth * u_fog.z;
      f = exp(-(u_fogMode == 2 ? e * e : e));
    }
    c.rgb = mix(u_fogColour, c.rgb, clamp(f, 0.0, 1.0));
  }
  o_col = c;
}
)";

// Gives the GLSL type for a component count, held to what GLSL has: 0 and 1 give float, 3 gives
// vec3, and a count above 4 gives vec4.
std::string TypeOf(uint32_t components) {
  return components <= 1 ? "float" : "vec" + std::to_string(components > 4 ? 4 : components);
}

// A vec4 value cut to `components`.
std::string Narrow(const std::string& value, uint32_t components) {
  // The brackets make the swizzle apply to the whole expression, whatever the caller passes:
  // "vec4(ff_spec, 0.0)" cut to 3 becomes "(vec4(ff_spec, 0.0)).xyz".
  switch (components) {
    case 1:
      return "(" + value + ").x";
    case 2:
      return "(" + value + ").xy";
    case 3:
      return "(" + value + ").xyz";
    default:
      return value;
  }
}

// A varying of `components` widened to a vec4, missing channels from `fill`.
std::string Widen(const std::string& name, uint32_t components, const char* fill) {
  // The swizzle on `fill` starts at the first missing channel, so each filled channel keeps its
  // own default. A two-component set with the fill (0, 0, 0, 1) reads as (u, v, 0, 1).
  switch (components) {
    case 1:
      return "vec4(" + name + ", (" + fill + ").yzw)";
    case 2:
      return "vec4(" + name + ", (" + fill + ").zw)";
    case 3:
      return "vec4(" + name + ", (" + fill + ").w)";
    default:
      return name;
  }
}

}  // namespace

// Finishes the vertex text by defining the emit() that kVertexHead calls. For a given pixel
// program, one pass over its varyings collects the declarations and the assignments side by side,
// since GLSL wants the outputs declared at file scope before emit() uses them. The declared names
// are the program's own, which is how the two stages link.
std::string FixedVertexText(const ProgramInfo* pixel, std::string* why) {
  std::string text = kVertexHead;
  if (!pixel) return text + kOwnVertexOut;
  std::string decls, body;
  for (const ProgramInfo::Varying& v : pixel->varyings) {
    std::string value;
    // Usage and index decide which value a varying gets; its name is only copied into the text.
    // Values are written as vec4 expressions so that Narrow can cut each to the width the program
    // reads.
    if (v.usage == decl::kColorUsage && v.usageIndex == 0) {
      value = "ff_col";
    } else if (v.usage == decl::kColorUsage && v.usageIndex == 1) {
      value = "vec4(ff_spec, 0.0)";
    } else if (v.usage == decl::kTexCoord && v.usageIndex < kFixedStages) {
      value = "ff_uv[" + std::to_string(v.usageIndex) + "]";
    } else if (v.usage == kFogUsage && v.usageIndex == 0) {
      // The factor is repeated in every channel, so it survives narrowing to any width.
      value = "vec4(ff_fog)";
    } else {
      // An input without a source would be undefined in the pixel program, so the whole text is
      // given up rather than returned with a gap. Callers tell this failure by the empty string;
      // `why` may be null.
      if (why) *why = "the pixel program reads " + v.name + ", which fixed-function vertices lack";
      return {};
    }
    decls += "out " + TypeOf(v.components) + " " + v.name + ";\n";
    body += "  " + v.name + " = " + Narrow(value, v.components) + ";\n";
  }
  // A fogged pixel program reads the factor beside its own inputs.
  if (pixel->fogged) {
    // This is a plain float taken straight from ff_fog, which main() has already clamped to 0..1
    // and which is 1 when no vertex fog is on.
    decls += "out float v_FOG0;\n";
    body += "  v_FOG0 = ff_fog;\n";
  }
  return text + decls + "void emit() {\n" + body + "}\n";
}

// Joins head, alpha test, fetch() and main in that order, because GLSL needs a function declared
// before it is called: kPixelMain calls both gpu_alpha_passes and fetch(). Unlike the vertex half
// this one cannot fail, since a varying it has no use for is simply left out.
std::string FixedPixelText(const ProgramInfo* vertex) {
  std::string text = std::string(kPixelHead) + kAlphaTestGlsl;
  if (!vertex) return text + kOwnPixelIn + kPixelMain;
  // The program's texture sets, picked per stage by the coordinate index as
  // its own vertices would be.
  std::string decls,
      body = "  vec4 sets[8];\n  for (int i = 0; i < 8; ++i) sets[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
  // Sets start as (0, 0, 0, 1), diffuse as white and specular as black, so a program that writes
  // only some of them still gives defined input to the stages.
  for (const ProgramInfo::Varying& v : vertex->varyings) {
    const uint32_t n = v.components;
    if (v.usage == decl::kColorUsage && v.usageIndex == 0) {
      body += "  ff_diffuse = " + Widen(v.name, n, "vec4(0.0, 0.0, 0.0, 1.0)") + ";\n";
    } else if (v.usage == decl::kColorUsage && v.usageIndex == 1) {
      // The fill here only completes the vec4 so that .rgb can be taken at any width; a
      // one-component specular becomes (x, 0, 0).
      body += "  ff_specular = " + Widen(v.name, n, "vec4(0.0)") + ".rgb;\n";
    } else if (v.usage == decl::kTexCoord && v.usageIndex < kFixedStages) {
      body += "  sets[" + std::to_string(v.usageIndex) +
              "] = " + Widen(v.name, n, "vec4(0.0, 0.0, 0.0, 1.0)") + ";\n";
    } else if (v.usage == kFogUsage && v.usageIndex == 0) {
      // The program's fog factor, used when vertex fog is asked for.
      body += "  ff_fog = " + Narrow(Widen(v.name, n, "vec4(1.0)"), 1) + ";\n";
      // The choice is made by a uniform at run time, so one generated text serves both vertex fog
      // and per-pixel fog.
      body += "  ff_vertexFog = u_fogMode == 4;\n";
    } else {
      // Skipping also leaves out the "in" declaration. A vertex output that the next stage does
      // not declare is allowed in GLSL, whereas an input without a matching output is not.
      continue;  // written for no one here
    }
    decls += "in " + TypeOf(n) + " " + v.name + ";\n";
  }
  // Runs after all the sets are filled, since several stages may name the same set. With
  // u_coordIndex = {0, 0, 1, ...}, stages 0 and 1 both read set 0 and stage 2 reads set 1.
  body += "  for (int i = 0; i < 8; ++i) ff_uv[i] = sets[u_coordIndex[i]];\n";
  // Eye depth for pixel fog: the clip w of a perspective projection.
  body += "  ff_depth = 1.0 / gl_FragCoord.w;\n";
  // fetch() holds the body built above, so the "in" declarations must stand before it at file
  // scope.
  return text + decls + "void fetch() {\n" + body + "}\n" + kPixelMain;
}

// Works on text rather than on ProgramInfo, so it serves generated and translated vertex shaders
// alike as long as their outputs are declared one statement to a line. It collects those outputs,
// then writes a geometry shader that takes them in under a "gw_" name and passes them on under the
// old one. The pixel stage therefore needs no change. When the result is empty, `renamedVertex`
// has not been touched.
std::string WrapGeometryText(const std::string& vertexText, std::string* renamedVertex,
                             bool lines) {
  // One output variable of the vertex text. `set` is the texture set whose wrap bits apply, or -1
  // for a varying that is passed through unchanged.
  struct Out {
    std::string qualifiers, type, name;
    int set = -1;
  };
  std::vector<Out> outs;
  size_t at = 0;
  while (at < vertexText.size()) {
    size_t end = vertexText.find('\n', at);
    // The last line may lack a newline; `at` then ends up past the text and the loop stops.
    if (end == std::string::npos) end = vertexText.size();
    std::string line = vertexText.substr(at, end - at);
    at = end + 1;
    // Declarations at file scope only: "[qualifiers] out type name[, name];".
    if (line.empty() || line.back() != ';' || line.find('{') != std::string::npos ||
        line.find('[') != std::string::npos)
      continue;
    // With separators turned into spaces, "out vec4 v_uv0, v_uv1;" splits into out, vec4, v_uv0
    // and v_uv1, and one declaration can yield several outputs.
    for (char& c : line)
      if (c == ',' || c == ';') c = ' ';
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t j = i;
      while (j < line.size() && line[j] != ' ') ++j;
      // Trailing spaces leave an empty span at the end of the line, which must not count as a
      // word.
      if (j > i) words.push_back(line.substr(i, j - i));
      i = j;
    }
    size_t out = 0;
    std::string qualifiers;
    // Interpolation qualifiers are kept and repeated on both the input and the output of the
    // geometry stage, so that a flat varying stays flat on its way to the pixel stage.
    while (out < words.size() && (words[out] == "flat" || words[out] == "smooth" ||
                                  words[out] == "noperspective" || words[out] == "centroid"))
      qualifiers += words[out++] + " ";
    // A usable declaration has "out", a type and at least one name. This also drops uniforms,
    // inputs and ordinary statements, whose first word is something else.
    if (out + 2 >= words.size() || words[out] != "out") continue;
    for (size_t n = out + 2; n < words.size(); ++n) {
      Out o{qualifiers, words[out + 1], words[n], -1};
      // Built-in outputs must not be renamed or declared again; gl_Position is passed on
      // separately below.
      if (o.name.compare(0, 2, "gl") == 0) continue;
      // Exactly one digit from 0 to 7 may follow the prefix, which keeps the number within
      // u_wrap[8]: "v_TEXCOORD3" gives set 3, while "v_uv12" and "v_uv8" stay at -1.
      for (const char* prefix : {"v_TEXCOORD", "v_uv"}) {
        const std::string p = prefix;
        if (o.name.size() == p.size() + 1 && o.name.compare(0, p.size(), p) == 0 &&
            o.name.back() >= '0' && o.name.back() <= '7')
          o.set = o.name.back() - '0';
      }
      outs.push_back(o);
    }
  }
  bool any = false;
  for (const Out& o : outs) any = any || o.set >= 0;
  // Without a texture set there is nothing to wrap, and the draw can do without a geometry stage.
  if (!any) return {};
  // The defines go in behind the first line because #version has to come before anything else in a
  // GLSL text. From there the preprocessor renames both the declarations and each use, so the
  // shader's body needs no editing.
  const size_t firstLine = vertexText.find('\n');
  std::string defines;
  for (const Out& o : outs) defines += "#define " + o.name + " gw_" + o.name + "\n";
  if (renamedVertex)
    *renamedVertex =
        firstLine == std::string::npos
            ? vertexText
            : vertexText.substr(0, firstLine + 1) + defines + vertexText.substr(firstLine + 1);
  const int corners = lines ? 2 : 3;
  // gw_near moves v by whole units to within half a unit of ref. For v = 0.9 and ref = 0.1,
  // floor(1.3) = 1 and the result is -0.1; for v = 0.1 and ref = 0.9, floor(-0.3) = -1 and it is
  // 1.1. The repeated texture looks the same there, but the interpolation no longer crosses nearly
  // all of it.
  std::string text =
      std::string("#version 330\n") +
      (lines ? "layout(lines) in;\nlayout(line_strip, max_vertices = 2) out;\n"
             : "layout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n") +
      "uniform int u_wrap[8];\n"
      "float gw_near(float v, float ref) { return v - floor(v - ref + 0.5); }\n";
  std::string body = "void main() {\n";
  for (const Out& o : outs) {
    // Geometry inputs are arrays with one element per corner, hence the "[]"; the outputs are
    // single values that are set anew for each emitted vertex.
    text += o.qualifiers + "in " + o.type + " gw_" + o.name + "[];\n";
    text += o.qualifiers + "out " + o.type + " " + o.name + ";\n";
    if (o.set < 0) continue;
    const std::string w = "u_wrap[" + std::to_string(o.set) + "]";
    const std::string x = "gw_" + o.name;
    // Shader inputs cannot be written to, so the corners are copied to locals first, for example
    // "vec2 gw_v_uv0_0 = gw_v_uv0[0], gw_v_uv0_1 = gw_v_uv0[1], ...".
    body += "  " + o.type + " " + x + "_0 = " + x + "[0]";
    for (int k = 1; k < corners; ++k)
      body += ", " + x + "_" + std::to_string(k) + " = " + x + "[" + std::to_string(k) + "]";
    body += ";\n";
    const bool scalar = o.type == "float";
    const std::string j = scalar ? "" : "[j]";
    std::string moves;
    // Starts at 1 because corner 0 is the fixed reference. Each later corner is compared with it
    // and not with its neighbour, so the result does not depend on the order of the moves.
    for (int k = 1; k < corners; ++k) {
      const std::string c = x + "_" + std::to_string(k) + j;
      moves += "    " + c + " = gw_near(" + c + ", " + x + "_0" + j + ");\n";
    }
    if (scalar) {
      // A float has no components to index, so it takes no [j] and looks at bit 0 alone.
      body += "  if ((" + w + " & 1) != 0) {\n" + moves + "  }\n";
    } else {
      // The digit in the type name is the loop's bound: "vec2" gives 2. A type of another form
      // falls back to 4.
      const std::string n = o.type.size() == 4 && o.type[0] == 'v' ? o.type.substr(3) : "4";
      // Bit j of the set's wrap value switches component j: 1 wraps only the first coordinate, 2
      // only the second, 3 both.
      body += "  for (int j = 0; j < " + n + "; ++j) {\n    if (((" + w +
              " >> j) & 1) == 0) continue;\n" + moves + "  }\n";
    }
  }
  // GLSL leaves outputs undefined after EmitVertex(), so each corner writes the position and every
  // varying again. Wrapped sets come from the moved locals, such as gw_v_uv0_1, and the rest
  // straight from the input array, such as gw_v_col[1].
  for (int k = 0; k < corners; ++k) {
    const std::string ks = std::to_string(k);
    body += "  gl_Position = gl_in[" + ks + "].gl_Position;\n";
    for (const Out& o : outs)
      body += "  " + o.name + " = gw_" + o.name + (o.set >= 0 ? "_" + ks : "[" + ks + "]") + ";\n";
    body += "  EmitVertex();\n";
  }
  return text + body + "  EndPrimitive();\n}\n";
}

// These numbers repeat the layout(location) lines of kVertexHead, and a change to one side needs
// the same change on the other. Location 3 belongs to the normal, so the sets after the first move
// up by one: set 1 gives 4 and set 7 gives 10.
int FixedAttributeLocation(uint8_t usage, uint8_t usageIndex) {
  if (usage == decl::kTexCoord && usageIndex < kFixedStages)
    return usageIndex == 0 ? 2 : 3 + usageIndex;
  // Has to come before the test below, which turns away every other element with a non-zero index.
  if (usage == decl::kColorUsage && usageIndex == 1) return 13;
  if (usageIndex != 0) return -1;
  switch (usage) {
    // Both kinds of position arrive in a_pos, and u_screen tells the shader whether to transform
    // it or to map it from viewport pixels.
    case decl::kPosition:
    case decl::kPositionT:
      return 0;
    case decl::kColorUsage:
      return 1;
    case decl::kNormal:
      return 3;
    case decl::kBlendWeight:
      return 11;
    case decl::kBlendIndices:
      return 12;
    default:
      return -1;
  }
}

}  // namespace plat::gpu::gl

#endif
