#pragma once
// Private to the module: the renderer's GLSL 330 core programs.
//
// Mesh vertex layout (render_gpu.h): 0 position, 1 normal, 2 uv, 3 end (capsules: -1 or +1
// for the half a vertex belongs to). Per instance: 4..7 the model matrix, 8 the colour
// (sRGB), 9 params: x the capsule stretch, y the flags (1 receives shadows, 2 unlit),
// zw the texture tiling.
//
// Light is added in linear terms; colours as picked come in squared and go out through a
// square root: gamma 2, close enough to sRGB's 2.2 for a picture, and a square root costs
// llvmpipe far less than a pow per pixel (a 1280 x 720 frame went from 17 to 10.5 ms on two
// threads). Textures are sampled as stored and squared the same way.
//
// The normal matrix is worked out per vertex from the model matrix: for M = R S (rotation
// and axis scale, which is all a placement makes), the inverse transpose is M S^-2, and
// S^2 is the squared lengths of M's columns. That keeps an instance at 96 bytes.

namespace engine::render_gl {

inline constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in float aEnd;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iParams;

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vLightPosition;
out vec4 vLightOffset;
flat out int vFlags;

void main() {
    vec3 local = aPosition + vec3(0.0, aEnd * iParams.x, 0.0);
    vec4 world = iModel * vec4(local, 1.0);
    mat3 m = mat3(iModel);
    vec3 inverseSquares = 1.0 / vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 normal = normalize(m * (aNormal * inverseSquares));
    vWorld = world.xyz;
    vNormal = normal;
    vUv = aUv * iParams.zw;
    vColor = vec4(iColor.rgb * iColor.rgb, iColor.a);
    vFlags = int(iParams.y + 0.5);
    // Looked up a little off the surface, along its normal (on the side seen: the fragment
    // shader knows which): no acne on slopes.
    vLightPosition = uLightViewProjection * world;
    vLightOffset = uLightViewProjection * vec4(normal * uNormalOffset, 0.0);
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vLightPosition;
in vec4 vLightOffset;
flat in int vFlags;

uniform sampler2D uTexture;
uniform bool uTextured;
uniform sampler2DShadow uShadowMap;
uniform bool uShadows;
uniform vec2 uShadowTexel;
uniform float uShadowBias;
uniform float uShadowStrength;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, 1 / (end - start), on
uniform float uExposure;

out vec4 oColor;

float Shadow() {
    vec4 l = gl_FrontFacing ? vLightPosition + vLightOffset : vLightPosition - vLightOffset;
    vec3 p = l.xyz / l.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float z = p.z - uShadowBias;
    // Four bilinear comparisons a texel apart: a 3 x 3 tent of the map.
    vec2 d = uShadowTexel * 0.75;
    float lit = texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), z));
    return lit * 0.25;
}

void main() {
    vec4 albedo = vColor;
    if (uTextured) {
        vec4 texel = texture(uTexture, vUv);
        albedo *= vec4(texel.rgb * texel.rgb, texel.a);
    }
    vec3 color;
    if ((vFlags & 2) != 0) {
        color = albedo.rgb;
    } else {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        float facing = max(dot(n, uToLight), 0.0);
        float sun = facing;
        if (uShadows && (vFlags & 1) != 0 && facing > 0.0)
            sun *= 1.0 - uShadowStrength * (1.0 - Shadow());
        // More from the sky above than from the ground below.
        vec3 ambient = uAmbient * (0.75 + 0.25 * n.y);
        color = albedo.rgb * (ambient + uLightColor * sun) * uExposure;
    }
    if (uFog.z > 0.5) {
        float f = clamp((length(vWorld - uCameraPosition) - uFog.x) * uFog.y, 0.0, 1.0);
        color = mix(color, uFogColor, f * f * (3.0 - 2.0 * f));
    }
    oColor = vec4(sqrt(clamp(color, 0.0, 1.0)), albedo.a);
}
)";

inline constexpr const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in float aEnd;
layout(location = 4) in mat4 iModel;
layout(location = 9) in vec4 iParams;
uniform mat4 uLightViewProjection;
void main() {
    vec3 local = aPosition + vec3(0.0, aEnd * iParams.x, 0.0);
    gl_Position = uLightViewProjection * (iModel * vec4(local, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// A particle is one instance of a four-corner strip: centre and size, then colour.
inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec4 iCenterSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
const vec2 kCorners[4] = vec2[4](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0),
                                 vec2(1.0, 1.0));
void main() {
    vec2 c = kCorners[gl_VertexID];
    vCorner = c;
    vColor = iColor;
    vec3 p = iCenterSize.xyz + (uCameraRight * c.x + uCameraUp * c.y) * (iCenterSize.w * 0.5);
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// The soft round sprite, made here rather than read from a file: full in the middle,
// falling smoothly to nothing at the edge.
inline constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
    float r2 = dot(vCorner, vCorner);
    if (r2 >= 1.0) discard;
    float a = 1.0 - r2;
    oColor = vec4(vColor.rgb, vColor.a * a * a);
}
)";

inline constexpr const char* kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

}  // namespace engine::render_gl
