#pragma once

// GLSL 3.30 sources of the renderer's programs. Kept in one place so the uniform names the
// code looks up sit next to their declarations.
namespace mud::shaders {

constexpr int kMaxLights = 8;
// The light counts the mesh program is built for; a draw uses the smallest that fits. Every
// slot costs each pixel of the run, and runs of three or five to six lamps are common in town.
// The mesh fragment program spells out each of these counts.
constexpr int kLightVariants[] = {0, 1, 2, 3, 4, 6, 8};

// Shading flags of an instance's material (the alpha of vEmission).
constexpr int kFlatShaded = 1;
constexpr int kUnlit = 2;
constexpr int kPatternOnSidesOnly = 4;
constexpr int kEmissionByMaskAtNight = 8;

// Both mesh programs take the variant's defines (see kMeshFragment) after the version line.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iRow0;  // the model matrix's first three rows
layout(location = 3) in vec4 iRow1;
layout(location = 4) in vec4 iRow2;
layout(location = 5) in vec4 iTint;
layout(location = 6) in vec4 iPatternOffset;  // w: the pattern's scale
layout(location = 7) in vec4 iPatternColor;   // a: the pattern's layer
layout(location = 8) in vec4 iEmission;       // a: flags plus reflectivity as the fraction
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec4 uFog;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vPattern;
out vec2 vFace;
out float vFog;
// The material's, the same on every vertex of an instance (vTop: of a box's face). Each costs
// every triangle's set-up, so a program has only those it reads: a vertex's outputs are what the
// submitting thread pays for. Flat, they cost the pixels nothing: each interpolated one is a few
// operations on every pixel.
flat out vec4 vTint;
flat out float vTop;          // a box's face looks up: its pattern lies in x and z
flat out vec4 vPatternColor;  // rgb, and the pattern's layer (-1: none)
flat out vec4 vEmission;      // rgb, and the shading flags
flat out float vReflectivity;
uniform float uNight;
#if VARYING_CONSTANTS
// The fragment program's constants, handed on as flat outputs: the rasteriser reads a constant
// lane by lane on every pixel, a flat input once per block of them.
uniform vec3 uSkyLight;
uniform vec3 uSunColor;
uniform vec3 uSunDir;
flat out vec3 kSkyLight;
flat out vec3 kSunColor;
flat out vec3 kSunDir;
flat out vec3 kFogColor;
#if REFLECT
uniform vec3 uEnvLight;
flat out vec3 kEnvLight;
flat out vec3 kCamPos;
#endif
#if LIGHTS > 0
uniform vec4 uLightPos[LIGHTS];
uniform vec4 uLightColor[LIGHTS];
flat out vec4 kLightPos[LIGHTS];
flat out vec4 kLightColor[LIGHTS];
#if CONES
uniform vec4 uLightDir[LIGHTS];
flat out vec4 kLightDir[LIGHTS];
#endif
#endif
#endif
void main() {
#if VARYING_CONSTANTS
    kSkyLight = uSkyLight;
    kSunColor = uSunColor;
    kSunDir = uSunDir;
    kFogColor = uFog.rgb;
#if REFLECT
    kEnvLight = uEnvLight;
    kCamPos = uCamPos;
#endif
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
        kLightPos[i] = uLightPos[i];
        kLightColor[i] = uLightColor[i];
#if CONES
        kLightDir[i] = uLightDir[i];
#endif
    }
#endif
#endif
    vec4 p = vec4(aPos, 1.0);
    vec4 w = vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
    mat3 m3 = transpose(mat3(iRow0.xyz, iRow1.xyz, iRow2.xyz));
    vec3 sc = vec3(length(m3[0]), length(m3[1]), length(m3[2]));
    vWorld = w.xyz;
    // Unit length here, so that a box's faces (one normal each) need no normalising per pixel.
    vNormal = normalize(m3 * (aNormal / max(sc * sc, vec3(1e-8))));
    // In the pattern's own units.
    vPattern = (aPos * sc + iPatternOffset.xyz) * iPatternOffset.w;
    // On a box every vertex of a face carries the face's axis: the pattern's plane is chosen
    // here once, not from derivatives on every pixel (PATTERN 2).
    vec3 an = abs(aNormal);
    bool top = an.y >= an.x && an.y >= an.z;
    vFace = top ? vPattern.xz : (an.x > an.z ? vPattern.zy : vPattern.xy);
    vTop = top ? 1.0 : 0.0;
    vTint = iTint;
    vPatternColor = iPatternColor;
    float flags = floor(iEmission.a);
    // Lit windows glow by the night (their pattern says where).
    bool byNight = mod(flags, 16.0) >= 8.0;
    vEmission = vec4(iEmission.rgb * (byNight ? uNight : 1.0), flags);
    vReflectivity = fract(iEmission.a);
    // Fog per vertex: it changes slowly across a face, and pixels are what cost here.
    float f = uFog.a * length(w.xyz - uCamPos);
    vFog = exp(-f * f);
    gl_Position = uViewProj * w;
}
)";

// Compiled per light count (LIGHTS), with or without a pattern (PATTERN: 1 projected by the
// pixel's own face, 2 by the vertex's, for boxes), a reflection (REFLECT) and the spot lamps'
// cone (CONES: a scene of point lamps only skips it), each defined in
// front of it: llvmpipe runs both sides of a branch even on a
// uniform, so every pixel would pay for eight lamps, a texture and a reflection otherwise.
inline constexpr const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vPattern;
in vec2 vFace;
in float vFog;
flat in vec4 vTint;
flat in float vTop;
flat in vec4 vPatternColor;
flat in vec4 vEmission;
flat in float vReflectivity;
out vec4 outColor;
uniform sampler2DArray uPatterns;
// kSkyLight: the ambient light the sky sends, tinted by its colour; kEnvLight: the ambient
// light a reflection sees.
#if VARYING_CONSTANTS
flat in vec3 kSkyLight;
flat in vec3 kSunColor;
flat in vec3 kSunDir;
flat in vec3 kFogColor;
#if REFLECT
flat in vec3 kEnvLight;
flat in vec3 kCamPos;
#endif
#if LIGHTS > 0
flat in vec4 kLightPos[LIGHTS];
flat in vec4 kLightColor[LIGHTS];
#if CONES
flat in vec4 kLightDir[LIGHTS];
#endif
#endif
#else
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyLight;
uniform vec3 uEnvLight;
uniform vec4 uFog;
#define kCamPos uCamPos
#define kSunDir uSunDir
#define kSunColor uSunColor
#define kSkyLight uSkyLight
#define kEnvLight uEnvLight
#define kFogColor uFog.rgb
#if LIGHTS > 0
uniform vec4 uLightPos[LIGHTS];
uniform vec4 uLightColor[LIGHTS];
uniform vec4 uLightDir[LIGHTS];
#define kLightPos uLightPos
#define kLightColor uLightColor
#define kLightDir uLightDir
#endif
#endif
#if CONES
#define LAMP(i) lamp(kLightPos[i], kLightColor[i], kLightDir[i], n)
#else
#define LAMP(i) lamp(kLightPos[i], kLightColor[i], vec4(0.0), n)
#endif

// Position and 1 / range^2; colour and cone scale; direction and cone bias. A point lamp's
// cone is scale 0, bias 1: no branch, which both sides of would cost here. Scalars first:
// each vector operation is three.
vec3 lamp(vec4 pos, vec4 col, vec4 dir, vec3 n) {
    vec3 toL = pos.xyz - vWorld;
    float d2 = max(dot(toL, toL), 1e-8);
    float rd = inversesqrt(d2);
    float fall = clamp(1.0 - d2 * pos.w, 0.0, 1.0);
#if CONES
    float t = clamp(dir.w - dot(toL, dir.xyz) * rd * col.w, 0.0, 1.0);
    fall *= fall * t * t * (3.0 - 2.0 * t);
#else
    fall *= fall;
#endif
    return col.rgb * (fall * (0.25 + 0.75 * max(dot(n, toL) * rd, 0.0)));
}

void main() {
    int flags = int(vEmission.a);
#if PATTERN == 2
    // A box's vertices carry their face's normal: flat already, without the derivatives
    // (every pixel pays for both sides of a choice here).
    vec3 n = gl_FrontFacing ? vNormal : -vNormal;
#else
    vec3 n = normalize((flags & 1) != 0 ? cross(dFdy(vWorld), dFdx(vWorld)) : vNormal);
    if ((flags & 1) == 0 && !gl_FrontFacing) n = -n;
#endif

    vec3 base = vTint.rgb;
    vec3 emission = vEmission.rgb;
#if PATTERN
    {
#if PATTERN == 2
        bool top = vTop > 0.5;
        vec2 uv = vFace;
#else
        vec3 ln = cross(dFdy(vPattern), dFdx(vPattern));
        vec3 an = abs(ln);
        bool top = an.y >= an.x && an.y >= an.z;
        vec2 uv = top ? vPattern.xz : (an.x > an.z ? vPattern.zy : vPattern.xy);
#endif
        vec4 p = texture(uPatterns, vec3(uv, vPatternColor.a));
        // No pattern (-1) draws as the pattern-free program does: a plain surface can share
        // this program while the first scene keeps the programs it compiles few.
        if (vPatternColor.a < 0.0 || (top && (flags & 4) != 0)) p = vec4(0.0, 0.0, 0.5, 0.0);
        base = mix(base, vPatternColor.rgb, p.r) * (0.7 + 0.6 * p.b);
        emission *= (flags & 8) != 0 ? p.g : 1.0;
    }
#endif

    // No branch around the lighting, which the rasteriser would run both sides of anyway: an
    // unlit surface takes its base colour below.
    vec3 color;
    {
        vec3 light = kSkyLight * (0.6 + 0.4 * n.y);
        light += kSunColor * max(dot(n, -kSunDir), 0.0);
        // Each lamp spelt out: the rasteriser reads an indexed input lane by lane.
#if LIGHTS == 1
        light += LAMP(0);
#elif LIGHTS == 2
        light += LAMP(0) + LAMP(1);
#elif LIGHTS == 3
        light += LAMP(0) + LAMP(1) + LAMP(2);
#elif LIGHTS >= 4
        light += LAMP(0) + LAMP(1) + LAMP(2) + LAMP(3);
#if LIGHTS >= 6
        light += LAMP(4) + LAMP(5);
#endif
#if LIGHTS == 8
        light += LAMP(6) + LAMP(7);
#endif
#endif
        color = base * light;
#if REFLECT
        {
            vec3 v = normalize(kCamPos - vWorld);
            // Powers by multiplying: the rasteriser's pow is a long polynomial to compile.
            float fres = 1.0 - max(dot(n, v), 0.0);
            fres *= fres;
            fres *= fres;
            vec3 r = reflect(-v, n);
            float glint = max(dot(r, -kSunDir), 0.0);
            glint *= glint * glint;
            glint *= glint;
            glint *= glint;
            glint *= glint;
            glint *= glint;
            vec3 env = kEnvLight * (0.6 + 0.6 * max(r.y, 0.0));
            color += vReflectivity * (env * (0.25 + 0.75 * fres) + kSunColor * glint);
        }
#endif
    }
    if ((flags & 2) != 0) color = base;
    color += emission;
    // A soft shoulder instead of clipping: headlit wool and lamps keep some shape.
    vec3 over = max(color - 0.75, 0.0) * 4.0;
    color = min(color, 0.75) + 0.25 * over / (1.0 + over);
    color = mix(kFogColor, color, vFog);
    // Premultiplied, for the see-through pass's blend (one, one minus source alpha): the
    // cheaper one to compile, and the quads' own.
    float alpha = vTint.a;
    outColor = vec4(color * alpha, alpha);
}
)";

// Camera-facing quads for particles, lamp halos and lines.
inline constexpr const char* kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec4 uFog;
uniform float uCover;
out vec2 vUv;
out vec4 vColor;
flat out float vCover;  // a flat input: the rasteriser reads a constant on every pixel
void main() {
    vUv = aUv;
    vCover = uCover;
    vColor = aColor;
    if (uFog.a > 0.0) {
        float f = uFog.a * length(aPos - uCamPos);
        vColor.a *= exp(-f * f);
    }
    // u below -1.5: aPos is a direction of the sky, drawn at the far plane behind everything.
    if (aUv.x < -1.5) {
        vec4 p = uViewProj * vec4(aPos, 0.0);
        gl_Position = vec4(p.xy, p.w * 0.99999, p.w);
    } else {
        gl_Position = uViewProj * vec4(aPos, 1.0);
    }
}
)";

// Premultiplied, so that see-through and light-adding quads share one blend state: each
// distinct state costs a compile of its own on the software rasteriser. vCover is 1 for a
// quad that covers what is behind it, 0 for one that only adds light. The 2D layer draws
// through it too, textured by the font atlas.
inline constexpr const char* kBillboardFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in float vCover;
out vec4 outColor;
uniform sampler2D uAtlas;
// u below 0: a solid quad; u in 0..1: a soft round glow; u in 2..3: a crisp disc; u from 4:
// the 2D layer, its colour times the atlas at (u - 4, v).
void main() {
    vec4 t = texture(uAtlas, vec2(vUv.x - 4.0, vUv.y));
    vec3 rgb = vColor.rgb;
    float a = 1.0;
    if (vUv.x >= 3.5) {
        rgb *= t.rgb;
        a = t.a;
    } else if (vUv.x >= 1.5) {
        float d = length((vUv - vec2(2.0, 0.0)) * 2.0 - 1.0);
        a = 1.0 - smoothstep(0.85, 1.0, d);
    } else if (vUv.x >= 0.0) {
        float d = length(vUv * 2.0 - 1.0);
        a = clamp(1.0 - d, 0.0, 1.0);
        a *= a;
    }
    if (a <= 0.003) discard;
    a *= vColor.a;
    outColor = vec4(rgb * a, a * vCover);
}
)";

// The sky dome: its vertices' colour over the cleared far plane, nothing to blend with.
inline constexpr const char* kSkyDomeFragment = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() {
    outColor = vec4(vColor.rgb, 1.0);
}
)";

}  // namespace mud::shaders
