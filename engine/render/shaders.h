#pragma once

// GLSL 3.30 sources of the renderer's programs. Kept in one place so the uniform names the
// code looks up sit next to their declarations.
namespace mud::shaders {

constexpr int kMaxLights = 8;

// Flags of uFlags.
constexpr int kFlatShaded = 1;
constexpr int kUnlit = 2;
constexpr int kPatternOnSidesOnly = 4;
constexpr int kEmissionByMaskAtNight = 8;

inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iTint;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vPattern;
out vec4 vTint;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    mat3 m3 = mat3(m);
    vec3 sc = vec3(length(m3[0]), length(m3[1]), length(m3[2]));
    vWorld = w.xyz;
    vNormal = m3 * (aNormal / max(sc * sc, vec3(1e-8)));
    vPattern = aPos * sc;
    vTint = iTint;
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vPattern;
in vec4 vTint;
out vec4 outColor;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uEnvTint;
uniform float uNight;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
uniform vec4 uLightDir[8];
uniform vec4 uColor;
uniform vec4 uPatternColor;
uniform vec3 uEmission;
uniform int uPattern;
uniform float uPatternScale;
uniform int uFlags;
uniform float uReflectivity;
uniform vec4 uFog;
uniform sampler2DArray uPatterns;

void main() {
    vec3 fdx = dFdx(vWorld), fdy = dFdy(vWorld);
    vec3 n = (uFlags & 1) != 0 ? normalize(cross(fdy, fdx)) : normalize(vNormal);
    if ((uFlags & 1) == 0 && !gl_FrontFacing) n = -n;

    vec3 base = uColor.rgb * vTint.rgb;
    vec3 emission = uEmission;
    if (uPattern >= 0) {
        vec3 ln = cross(dFdy(vPattern), dFdx(vPattern));
        vec3 an = abs(ln);
        bool top = an.y >= an.x && an.y >= an.z;
        vec2 uv = top ? vPattern.xz : (an.x > an.z ? vPattern.zy : vPattern.xy);
        vec4 p = texture(uPatterns, vec3(uv * uPatternScale, float(uPattern)));
        if (top && (uFlags & 4) != 0) p = vec4(0.0, 0.0, 0.5, 0.0);
        base = mix(base, uPatternColor.rgb * vTint.rgb, p.r) * (0.7 + 0.6 * p.b);
        if ((uFlags & 8) != 0) emission *= p.g * uNight;
    }

    vec3 color;
    if ((uFlags & 2) != 0) {
        color = base;
    } else {
        float sky = 0.6 + 0.4 * n.y;
        vec3 light = uAmbient * sky * mix(vec3(1.0), uEnvTint, 0.35);
        light += uSunColor * max(dot(n, -uSunDir), 0.0);
        for (int i = 0; i < uLightCount; ++i) {
            vec3 toL = uLightPos[i].xyz - vWorld;
            float d = length(toL);
            vec3 l = toL / max(d, 1e-4);
            float q = d / uLightPos[i].w;
            float fall = clamp(1.0 - q * q, 0.0, 1.0);
            fall *= fall;
            if (uLightColor[i].w > -1.5) {
                float c = dot(-l, uLightDir[i].xyz);
                fall *= smoothstep(uLightColor[i].w, uLightDir[i].w, c);
            }
            light += uLightColor[i].rgb * fall * (0.25 + 0.75 * max(dot(n, l), 0.0));
        }
        color = base * light;
        if (uReflectivity > 0.0) {
            vec3 v = normalize(uCamPos - vWorld);
            float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
            vec3 r = reflect(-v, n);
            float spec = pow(max(dot(r, -uSunDir), 0.0), 48.0);
            vec3 env = uEnvTint * uAmbient * (0.6 + 0.6 * max(r.y, 0.0));
            color += uReflectivity * (env * (0.25 + 0.75 * fres) + uSunColor * spec);
        }
    }
    color += emission;
    // A soft shoulder instead of clipping: headlit wool and lamps keep some shape.
    vec3 over = max(color - 0.75, 0.0);
    color = min(color, 0.75) + 0.25 * (1.0 - exp(-over * 4.0));
    if (uFog.a > 0.0) {
        float f = uFog.a * length(vWorld - uCamPos);
        color = mix(uFog.rgb, color, exp(-f * f));
    }
    outColor = vec4(color, uColor.a * vTint.a);
}
)";

inline constexpr const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
out vec4 outColor;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform int uLook;
uniform vec4 uFog;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec3 dir = normalize(uForward + vNdc.x * uRight + vNdc.y * uUp);
    float t = dir.y;
    vec3 c = t > 0.0 ? mix(uHorizon, uZenith, pow(t, 0.55)) : mix(uHorizon, uGround, min(-t * 6.0, 1.0));
    float s = dot(dir, uToSun);
    if (uLook == 2) {
        vec3 cell = floor(dir * 220.0);
        float h = hash(cell);
        if (h > 0.9965 && t > 0.02) {
            vec3 centre = (cell + 0.5) / 220.0;
            float d = length(dir - normalize(centre)) * 220.0;
            c += vec3(0.9, 0.92, 1.0) * smoothstep(0.5, 0.0, d) * (h - 0.9965) * 260.0;
        }
        vec3 toMoon = normalize(vec3(-0.45, 0.55, 0.7));
        float m = dot(dir, toMoon);
        c = mix(c, vec3(0.92, 0.93, 0.85), smoothstep(0.99955, 0.9997, m));
        c += vec3(0.10, 0.12, 0.18) * pow(max(m, 0.0), 60.0);
    } else {
        if (uLook == 1) {
            float band = 1.0 - smoothstep(0.0, 0.45, abs(t));
            c += vec3(0.55, 0.22, 0.05) * pow(max(s, 0.0), 3.0) * band;
        }
        c += uSunColor * (smoothstep(0.9990, 0.9995, s) * 1.2 + pow(max(s, 0.0), 200.0) * 0.35);
    }
    if (uFog.a > 0.0) c = mix(c, uFog.rgb, (1.0 - smoothstep(0.0, 0.18, t)) * 0.85);
    outColor = vec4(c, 1.0);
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
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    if (uFog.a > 0.0) {
        float f = uFog.a * length(aPos - uCamPos);
        vColor.a *= exp(-f * f);
    }
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kBillboardFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    float a = 1.0;
    if (vUv.x >= 0.0) {
        float d = length(vUv * 2.0 - 1.0);
        a = clamp(1.0 - d, 0.0, 1.0);
        a *= a;
    }
    if (a <= 0.003) discard;
    outColor = vec4(vColor.rgb, vColor.a * a);
}
)";

}  // namespace mud::shaders
