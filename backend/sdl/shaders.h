#pragma once
// GLSL ES 3.00 sources of the renderer's programs. Everything that blends writes premultiplied
// colour (blend ONE, ONE_MINUS_SRC_ALPHA), so pictures filter without dark fringes.

namespace glyph::sdl::shaders {

inline constexpr const char* header = R"(#version 300 es
precision highp float;
precision highp int;
)";

// Distance fog shared by every world program. uFog = (start, 1 / (end - start)); y = 0: no fog.
inline constexpr const char* fog = R"(
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform vec2 uFog;
float fogAmount(vec3 world) {
    return clamp((distance(world, uCamera) - uFog.x) * uFog.y, 0.0, 1.0);
}
)";

inline constexpr const char* skyVertex = R"(
out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vNdc = corner * 2.0 - 1.0;
    gl_Position = vec4(vNdc, 1.0, 1.0);  // on the far plane: only where no mesh was drawn
}
)";

inline constexpr const char* skyFragment = R"(
uniform mat4 uInverseViewRotation;  // clip space to world directions (no translation)
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uToSun;
uniform vec3 uSunColor;
in vec2 vNdc;
out vec4 outColor;
void main() {
    vec4 far = uInverseViewRotation * vec4(vNdc, 1.0, 1.0);
    vec3 direction = normalize(far.xyz / far.w);
    float up = clamp(direction.y, 0.0, 1.0);
    vec3 sky = mix(uSkyHorizon, uSkyTop, pow(up, 0.55));
    float toward = max(dot(direction, uToSun), 0.0);
    sky += uSunColor * (0.25 * pow(toward, 12.0) + 0.6 * pow(toward, 400.0));
    outColor = vec4(sky, 1.0);
}
)";

// The 3D pass drawn at a lower resolution, stretched over the window (before the UI goes on top).
inline constexpr const char* stretchVertex = R"(
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* stretchFragment = R"(
uniform sampler2D uScene;
in vec2 vUv;
out vec4 outColor;
void main() {
    outColor = vec4(texture(uScene, vUv).rgb, 1.0);
}
)";

inline constexpr const char* meshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
out vec3 vWorld;
flat out vec3 vLight;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Faces are flat: the light is the same all over one, worked out once for it here (from its
    // first vertex's normal) rather than for each of its pixels. Faces turned up catch a little
    // more of the sky than faces turned down.
    vec3 n = normalize(uNormalMatrix * aNormal);
    vLight = uAmbient * (0.8 + 0.2 * n.y) + uSunColor * max(dot(n, uToSun), 0.0);
    // The draw's colour is applied here, not in the fragment shader: a software renderer keeps a
    // copy of the whole fragment state for each draw whose fragment uniforms changed.
    vColor = uColor * aColor;
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* meshFragment = R"(
uniform vec3 uEmission;
in vec3 vWorld;
flat in vec3 vLight;
in vec4 vColor;
out vec4 outColor;
void main() {
    vec4 base = vColor;
    vec3 color = base.rgb * vLight + uEmission;
    color = mix(color, uFogColor, fogAmount(vWorld));
    outColor = vec4(color * base.a, base.a);
}
)";

// Sprites, particles, blob shadows and lines: quads built on the CPU in world space.
inline constexpr const char* quadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
void main() {
    vWorld = aPosition;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline constexpr const char* quadFragment = R"(
uniform int uMode;  // 0 picture, 1 soft particle, 2 blob shadow, 3 flat colour
uniform sampler2D uPicture;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    if (uMode == 0) {
        color *= texture(uPicture, vUv);
    } else if (uMode == 1) {
        color *= 1.0 - smoothstep(0.55, 1.0, length(vUv));
    } else if (uMode == 2) {
        color *= 1.0 - smoothstep(0.25, 1.0, length(vUv));
    }
    if (color.a <= 0.002) discard;
    color.rgb = mix(color.rgb, uFogColor * color.a, fogAmount(vWorld));
    outColor = color;
}
)";

// The UI: every item's colour, size and corner radius ride on its vertices, so a run of items
// of one kind is one draw. Each kind has a program of its own: a software renderer runs every
// branch of a shader for every pixel, so one program for all three would read the texture twice
// and work out the text's edge for every panel.
inline constexpr const char* uiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec3 aSizeRadius;
uniform vec2 uScreen;
out vec2 vUv;
out vec2 vLocal;
flat out vec4 vColor;
flat out vec3 vSizeRadius;
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vColor = aColor;
    vSizeRadius = aSizeRadius;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* uiInputs = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec2 vLocal;
flat in vec4 vColor;
flat in vec3 vSizeRadius;  // the item's size in pixels, its corner radius
out vec4 outColor;
)";

inline constexpr const char* uiTextFragment = R"(
void main() {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    float d = texture(uTexture, vUv).r;
    float w = max(fwidth(d) * 0.7, 1e-4);
    outColor = color * smoothstep(0.5 - w, 0.5 + w, d);
}
)";

// How much of the pixel a panel with rounded corners covers.
inline constexpr const char* uiCover = R"(
float cover() {
    vec2 size = vSizeRadius.xy;
    float radius = vSizeRadius.z;
    if (radius <= 0.0) return 1.0;
    float r = min(radius, 0.5 * min(size.x, size.y));
    vec2 q = abs(vLocal - 0.5 * size) - (0.5 * size - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    return clamp(0.5 - d / max(fwidth(d), 1e-4), 0.0, 1.0);
}
)";

// A plain panel (most of them, some as large as the screen) reads no texture.
inline constexpr const char* uiPlainFragment = R"(
void main() {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    outColor = color * cover();
}
)";

inline constexpr const char* uiPictureFragment = R"(
void main() {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    outColor = (texture(uTexture, vUv) * color) * cover();
}
)";

} // namespace glyph::sdl::shaders
