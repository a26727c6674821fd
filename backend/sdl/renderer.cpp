#include "backend/sdl/renderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "backend/sdl/gl_program.h"
#include "backend/sdl/platform.h"
#include "backend/sdl/shaders.h"
#include "backend/sdl/text.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_DRIVER_ALLOCATIONS_UNCHECKED 1
#endif

namespace glyph::sdl {

namespace {

constexpr GLenum kBgra = 0x80E1;   // GL_BGRA_EXT, of GL_EXT_texture_format_BGRA8888

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    std::uint8_t color[4];
};

struct QuadVertex {  // world quads: sprites, particles, shadows, lines
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
};

struct UiVertex {
    glm::vec2 position;  // UI pixels
    glm::vec2 uv;
    glm::vec2 local;     // pixels from the item's bottom-left, for rounded corners
    glm::vec4 color;     // the item's
    glm::vec3 sizeRadius;  // the item's size in pixels and corner radius
};

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    std::uint64_t version = 0;
};

struct GpuPicture {
    GLuint texture = 0;
    std::uint64_t version = 0;
};

enum QuadMode { PictureQuad = 0, ParticleQuad = 1, ShadowQuad = 2, FlatQuad = 3 };

// A run of quads in the frame's world-quad buffer, drawn with one mode and texture.
struct QuadBatch {
    QuadMode mode;
    GLuint texture;
    std::size_t firstQuad, quadCount;
};

enum UiKind { PictureItem = 0, TextItem = 1, PlainItem = 2 };

// A run of UI items of one kind and texture, drawn in one call.
struct UiDraw {
    UiKind kind;
    GLuint texture;
    std::size_t firstQuad, quadCount;
};

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

GLint uniform(GLuint program, const char* name) {
    return glGetUniformLocation(program, name);
}

void bindFloatAttribute(GLuint index, int components, std::size_t stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

template <class T>
void pushQuad(std::vector<T>& out, const T& a, const T& b, const T& c, const T& d) {
    out.insert(out.end(), {a, b, c, d});
}

} // namespace

struct Renderer::Impl {
    const MeshLibrary& meshLibrary;
    const PictureLibrary& pictureLibrary;
    std::unique_ptr<FontAtlas> ownFont;
    FontAtlas& font;
    FrameStats stats;
    std::set<std::string> reported;  // names already written to stderr
    bool drawnBefore = false;        // a draw call made in this context

    GLuint skyProgram = 0, meshProgram = 0, quadProgram = 0, stretchProgram = 0;
    GLuint uiPrograms[3] = {0, 0, 0};  // by UiKind
    // The 3D pass's own target, when it is drawn at less than the window's resolution or
    // multisampled: a colour texture to stretch over the window, with a depth buffer when the 3D
    // pass is drawn straight into it.
    float sceneScale = 1.0f;
    glm::ivec2 sceneSize{0, 0};          // of the target below; 0 while there is none
    bool sceneHasDepth = false;
    bool sceneDoubled = false;           // its texture is read unfiltered: see stretchScene
    glm::ivec2 lastSceneSize{0, 0};
    GLuint sceneFramebuffer = 0, sceneColor = 0, sceneDepth = 0;
    bool bgraTargets = false;            // the driver has BGRA textures (see useSceneTarget)
    // Multisampling: the 3D pass drawn into multisampled colour and depth buffers, resolved into
    // the colour texture above.
    int samplesWanted = 0;
    int samples = 0;                     // of the buffers below; 0 while there are none
    glm::ivec2 multisampledSize{0, 0};
    GLuint multisampledFramebuffer = 0, multisampledColor = 0, multisampledDepth = 0;
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadBuffer = 0;
    GLuint uiVao = 0, uiBuffer = 0;
    GLuint quadIndices = 0;
    std::size_t quadIndexCapacity = 0;  // in quads
    GLuint whiteTexture = 0, fontTexture = 0;
    int fontRows = 0;   // the font texture's height
    std::unordered_map<std::string, GpuMesh> meshes;
    std::unordered_map<std::string, GpuPicture> pictures;

    // Per-frame scratch, kept to reuse its memory.
    std::vector<QuadVertex> quadVertices;
    std::vector<QuadBatch> quadBatches;
    std::vector<UiVertex> uiVertices;
    std::vector<UiDraw> uiDraws;

    glm::mat4 viewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f}, cameraRight{1, 0, 0}, cameraUp{0, 1, 0}, cameraForward{0, 0, 1};

    Impl(const MeshLibrary& m, const PictureLibrary& p, std::unique_ptr<FontAtlas> f)
        : meshLibrary(m), pictureLibrary(p),
          ownFont(f ? std::move(f) : std::make_unique<FontAtlas>(FontAtlas::regularPath, FontAtlas::boldPath, platform::fontFallback())),
          font(*ownFont) {}

    void init();
    void release();
    bool useSceneTarget(glm::ivec2 size, bool withDepth);
    bool makeSceneTarget(glm::ivec2 size, bool withDepth, bool windowColour);
    void dropSceneTarget();
    bool useMultisampledTarget(glm::ivec2 size);
    void dropMultisampledTarget();
    void resolveMultisampled();
    void stretchScene(glm::ivec2 windowSize);
    void ensureQuadIndices(std::size_t quads);
    void uploadFont();
    const GpuMesh* mesh(const std::string& name);
    GLuint picture(const std::string& name);
    void report(const char* what, const std::string& name, std::vector<std::string>& list);

    void setCamera(const CameraView& camera, glm::ivec2 size);
    void setWorldUniforms(GLuint program, const RenderList& list);
    void drawSky(const RenderList& list, glm::ivec2 size);
    void drawMeshes(const RenderList& list, bool seeThrough);
    void buildQuads(const RenderList& list);
    void drawQuads(const RenderList& list, std::size_t firstBatch, std::size_t endBatch);
    void buildUi(const RenderList& list);
    void layOutUi(const RenderList& list);
    void drawUi(const RenderList& list);
};

void Renderer::Impl::init() {
    const std::string h = shaders::header;
    skyProgram = buildProgram("sky", h + shaders::skyVertex, h + shaders::skyFragment);
    meshProgram = buildProgram("mesh", h + shaders::meshVertex, h + shaders::fog + shaders::meshFragment);
    quadProgram = buildProgram("quad", h + shaders::quadVertex, h + shaders::fog + shaders::quadFragment);
    const std::string uiVertex = h + shaders::uiVertex, uiFragment = h + shaders::uiInputs;
    uiPrograms[PictureItem] = buildProgram("ui picture", uiVertex, uiFragment + shaders::uiCover + shaders::uiPictureFragment);
    uiPrograms[TextItem] = buildProgram("ui text", uiVertex, uiFragment + shaders::uiTextFragment);
    uiPrograms[PlainItem] = buildProgram("ui plain", uiVertex, uiFragment + shaders::uiCover + shaders::uiPlainFragment);
    stretchProgram = buildProgram("stretch", h + shaders::stretchVertex, h + shaders::stretchFragment);
    // Every program is built: the driver may let go of its compiler (Mesa's copy of the shading
    // language's built-in functions is several megabytes). It comes back if one is ever built again.
    glReleaseShaderCompiler();
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions && !bgraTargets; ++i)
        bgraTargets = std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))),
                                  "GL_EXT_texture_format_BGRA8888") == 0;

    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &quadIndices);

    glGenVertexArrays(1, &quadVao);
    glGenBuffers(1, &quadBuffer);
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    bindFloatAttribute(0, 3, sizeof(QuadVertex), offsetof(QuadVertex, position));
    bindFloatAttribute(1, 2, sizeof(QuadVertex), offsetof(QuadVertex, uv));
    bindFloatAttribute(2, 4, sizeof(QuadVertex), offsetof(QuadVertex, color));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiBuffer);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    bindFloatAttribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
    bindFloatAttribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
    bindFloatAttribute(2, 2, sizeof(UiVertex), offsetof(UiVertex, local));
    bindFloatAttribute(3, 4, sizeof(UiVertex), offsetof(UiVertex, color));
    bindFloatAttribute(4, 3, sizeof(UiVertex), offsetof(UiVertex, sizeRadius));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    glBindVertexArray(0);
    ensureQuadIndices(4096);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenTextures(1, &fontTexture);
    uploadFont();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A colour texture (filtered when stretched) of the 3D pass's size, with a depth buffer when
// asked; bound for drawing. False (with nothing bound but the window) when the driver refuses it.
bool Renderer::Impl::useSceneTarget(glm::ivec2 size, bool withDepth) {
    if (size != sceneSize || withDepth != sceneHasDepth) {
        // Drawn into straight, the target takes the window's own formats, as Mesa makes them
        // (BGRA colour, 24-bit depth with 8-bit stencil): a software renderer compiles each
        // program again for every colour and depth format it draws into, and the first frame
        // drawn smaller compiled five of them again, hundreds of kilobytes each. A driver
        // without BGRA textures, or one that cannot draw into them, gets RGBA.
        bool windowColour = withDepth && bgraTargets;
        if (!makeSceneTarget(size, withDepth, windowColour) && windowColour) {
            bgraTargets = false;
            makeSceneTarget(size, withDepth, false);
        }
        if (!sceneFramebuffer) {
            std::fprintf(stderr, "renderer: cannot draw the scene at %dx%d; drawing it at full size\n", size.x, size.y);
            sceneScale = 1.0f;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    return true;
}

// The target itself; false (with none made) when it is not complete.
bool Renderer::Impl::makeSceneTarget(glm::ivec2 size, bool withDepth, bool windowColour) {
    dropSceneTarget();
    glGenFramebuffers(1, &sceneFramebuffer);
    glGenTextures(1, &sceneColor);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    if (windowColour)
        glTexImage2D(GL_TEXTURE_2D, 0, kBgra, size.x, size.y, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
    if (withDepth) {
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    }
    sceneSize = size;
    sceneHasDepth = withDepth;
    sceneDoubled = false;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    dropSceneTarget();
    return false;
}

void Renderer::Impl::dropSceneTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (sceneFramebuffer) glDeleteFramebuffers(1, &sceneFramebuffer);
    if (sceneColor) glDeleteTextures(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFramebuffer = sceneColor = sceneDepth = 0;
    sceneSize = {0, 0};
    sceneHasDepth = false;
}

// Multisampled colour and depth buffers of the 3D pass's size, bound for drawing. False when the
// driver refuses them: multisampling is then given up (said once).
bool Renderer::Impl::useMultisampledTarget(glm::ivec2 size) {
    if (size != multisampledSize || samples != samplesWanted) {
        dropMultisampledTarget();
        glGenFramebuffers(1, &multisampledFramebuffer);
        glGenRenderbuffers(1, &multisampledColor);
        glGenRenderbuffers(1, &multisampledDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampledColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samplesWanted, GL_RGBA8, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampledDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samplesWanted, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, multisampledFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multisampledDepth);
        multisampledSize = size;
        samples = samplesWanted;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr, "renderer: cannot draw the scene with %d samples; drawing it without multisampling\n",
                         samplesWanted);
            dropMultisampledTarget();
            samplesWanted = 0;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, multisampledFramebuffer);
    return true;
}

void Renderer::Impl::dropMultisampledTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (multisampledFramebuffer) glDeleteFramebuffers(1, &multisampledFramebuffer);
    if (multisampledColor) glDeleteRenderbuffers(1, &multisampledColor);
    if (multisampledDepth) glDeleteRenderbuffers(1, &multisampledDepth);
    multisampledFramebuffer = multisampledColor = multisampledDepth = 0;
    multisampledSize = {0, 0};
    samples = 0;
}

// The multisampled 3D pass averaged into the colour texture; its own buffers need not be kept.
void Renderer::Impl::resolveMultisampled() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampledFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFramebuffer);
    glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, sceneSize.x, sceneSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const GLenum spent[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, spent);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Stretches the 3D pass over the whole window: filtered, but for one of exactly half the window's
// width and height, whose every pixel simply covers two by two of the window's. A software
// renderer reads four texels for each of the window's pixels to filter, and at 1080 x 1920 that
// stretch cost about as much as drawing the world at full size.
void Renderer::Impl::stretchScene(glm::ivec2 windowSize) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowSize.x, windowSize.y);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(stretchProgram);
    glUniform1i(uniform(stretchProgram, "uScene"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sceneColor);
    const bool doubled = sceneSize * 2 == windowSize;
    if (doubled != sceneDoubled) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, doubled ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, doubled ? GL_NEAREST : GL_LINEAR);
        sceneDoubled = doubled;
    }
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_BLEND);   // as the UI pass expects it
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::Impl::release() {
    for (auto& [name, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (auto& [name, p] : pictures) glDeleteTextures(1, &p.texture);
    const GLuint textures[] = {whiteTexture, fontTexture};
    glDeleteTextures(2, textures);
    const GLuint buffers[] = {quadBuffer, uiBuffer, quadIndices};
    glDeleteBuffers(3, buffers);
    const GLuint arrays[] = {emptyVao, quadVao, uiVao};
    glDeleteVertexArrays(3, arrays);
    for (GLuint program : {skyProgram, meshProgram, quadProgram, stretchProgram}) glDeleteProgram(program);
    for (GLuint program : uiPrograms) glDeleteProgram(program);
    dropSceneTarget();
    dropMultisampledTarget();
}

// The whole atlas into the font texture, at the atlas's present height.
void Renderer::Impl::uploadFont() {
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::atlasWidth, font.rows(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels().data());
    fontRows = font.rows();
    font.markClean();
}

void Renderer::Impl::ensureQuadIndices(std::size_t quads) {
    if (quads <= quadIndexCapacity) return;
    quadIndexCapacity = std::max(quads, quadIndexCapacity * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(quadIndexCapacity * 6);
    for (std::uint32_t q = 0; q < quadIndexCapacity; ++q) {
        std::uint32_t v = q * 4;
        indices.insert(indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
}

void Renderer::Impl::report(const char* what, const std::string& name, std::vector<std::string>& list) {
    list.push_back(name);
    if (reported.insert(std::string(what) + name).second) {
        std::fprintf(stderr, "renderer: no %s named \"%s\"\n", what, name.c_str());
    }
}

const GpuMesh* Renderer::Impl::mesh(const std::string& name) {
    const MeshLibrary::Entry* entry = meshLibrary.find(name);
    if (!entry) {
        report("mesh", name, stats.missingMeshes);
        return nullptr;
    }
    GpuMesh& gpu = meshes[name];
    if (gpu.vao != 0 && gpu.version == entry->version) return &gpu;
    if (gpu.vao == 0) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vertices);
        glGenBuffers(1, &gpu.indices);
    }
    MeshData built;
    const MeshData& data = entry->mesh(built);
    std::vector<MeshVertex> vertices(data.positions.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        glm::vec4 c = data.colors.empty() ? glm::vec4(1.0f) : data.colors[i];
        vertices[i] = {data.positions[i], data.normals[i], {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}};
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                 GL_STATIC_DRAW);
    bindFloatAttribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    bindFloatAttribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    gpu.indexCount = static_cast<GLsizei>(data.indices.size());
    gpu.version = entry->version;
    return &gpu;
}

GLuint Renderer::Impl::picture(const std::string& name) {
    if (name.empty()) return whiteTexture;
    const PictureLibrary::Entry* entry = pictureLibrary.find(name);
    if (!entry || entry->empty()) {
        report("picture", name, stats.missingPictures);
        return whiteTexture;
    }
    GpuPicture& gpu = pictures[name];
    if (gpu.texture != 0 && gpu.version == entry->version) return gpu.texture;
    if (gpu.texture == 0) glGenTextures(1, &gpu.texture);
    // Premultiplied once here, so filtering and blending treat see-through texels right.
    Picture drawn;   // a picture the library keeps as the way to draw it, for this upload only
    const Picture& p = entry->pixels(drawn);
    std::vector<std::uint8_t> texels(p.rgba.size());
    for (std::size_t i = 0; i + 3 < texels.size(); i += 4) {
        unsigned alpha = p.rgba[i + 3];
        for (int c = 0; c < 3; ++c) texels[i + c] = static_cast<std::uint8_t>((p.rgba[i + c] * alpha + 127) / 255);
        texels[i + 3] = static_cast<std::uint8_t>(alpha);
    }
    glBindTexture(GL_TEXTURE_2D, gpu.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gpu.version = entry->version;
    return gpu.texture;
}

void Renderer::Impl::setCamera(const CameraView& camera, glm::ivec2 size) {
    glm::mat3 rotation = glm::mat3_cast(glm::normalize(camera.rotation));
    cameraRight = rotation[0];
    cameraUp = rotation[1];
    cameraForward = rotation[2];
    cameraPosition = camera.position;
    // View space keeps the camera's axes: x right, y up, z forward into the screen.
    glm::mat4 view = glm::mat4(glm::transpose(rotation)) * glm::translate(glm::mat4(1.0f), -camera.position);
    float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                                 std::max(camera.nearPlane, 1e-4f),
                                                 std::max(camera.farPlane, camera.nearPlane * 2.0f));
    viewProjection = projection * view;
}

void Renderer::Impl::setWorldUniforms(GLuint program, const RenderList& list) {
    const Lighting& l = list.lighting;
    glUniformMatrix4fv(uniform(program, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(uniform(program, "uCamera"), 1, glm::value_ptr(cameraPosition));
    glUniform3fv(uniform(program, "uFogColor"), 1, glm::value_ptr(l.fogColor));
    float range = l.fogEnd - l.fogStart;
    glUniform2f(uniform(program, "uFog"), l.fogStart, range > 0.0f ? 1.0f / range : 0.0f);
}

void Renderer::Impl::drawSky(const RenderList& list, glm::ivec2 size) {
    const CameraView& camera = list.camera;
    glm::mat3 rotation = glm::mat3_cast(glm::normalize(camera.rotation));
    float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect, 0.1f, 10.0f);
    glm::mat4 inverse = glm::inverse(projection * glm::mat4(glm::transpose(rotation)));
    glm::vec3 toSun = -glm::normalize(list.lighting.sunDirection);
    glUseProgram(skyProgram);
    glUniformMatrix4fv(uniform(skyProgram, "uInverseViewRotation"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(uniform(skyProgram, "uSkyTop"), 1, glm::value_ptr(camera.skyTop));
    glUniform3fv(uniform(skyProgram, "uSkyHorizon"), 1, glm::value_ptr(camera.skyHorizon));
    glUniform3fv(uniform(skyProgram, "uToSun"), 1, glm::value_ptr(toSun));
    glUniform3fv(uniform(skyProgram, "uSunColor"), 1, glm::value_ptr(list.lighting.sunColor));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthFunc(GL_LESS);
}

void Renderer::Impl::drawMeshes(const RenderList& list, bool seeThrough) {
    std::vector<const MeshDraw*> draws;
    for (const MeshDraw& d : list.meshes) {
        if ((d.color.a < 1.0f) == seeThrough) draws.push_back(&d);
    }
    if (draws.empty()) return;
    if (seeThrough) {  // far to near, so nearer glass blends over farther
        auto depth = [&](const MeshDraw* d) { return glm::dot(glm::vec3(d->model[3]) - cameraPosition, cameraForward); };
        std::stable_sort(draws.begin(), draws.end(), [&](auto* a, auto* b) { return depth(a) > depth(b); });
    }
    const Lighting& l = list.lighting;
    glUseProgram(meshProgram);
    setWorldUniforms(meshProgram, list);
    glm::vec3 toSun = -glm::normalize(l.sunDirection);
    glUniform3fv(uniform(meshProgram, "uToSun"), 1, glm::value_ptr(toSun));
    glUniform3fv(uniform(meshProgram, "uSunColor"), 1, glm::value_ptr(l.sunColor));
    glUniform3fv(uniform(meshProgram, "uAmbient"), 1, glm::value_ptr(l.ambient));
    const GLint modelAt = uniform(meshProgram, "uModel"), normalAt = uniform(meshProgram, "uNormalMatrix");
    const GLint colorAt = uniform(meshProgram, "uColor"), emissionAt = uniform(meshProgram, "uEmission");

    glEnable(GL_DEPTH_TEST);
    glDepthMask(seeThrough ? GL_FALSE : GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    for (const MeshDraw* d : draws) {
        const GpuMesh* gpu = mesh(d->mesh);
        if (!gpu) continue;
        glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(d->model));
        // Outward faces wind clockwise on screen with these axes; a mirroring model flips that.
        glFrontFace(glm::determinant(glm::mat3(d->model)) < 0.0f ? GL_CCW : GL_CW);
        glUniformMatrix4fv(modelAt, 1, GL_FALSE, glm::value_ptr(d->model));
        glUniformMatrix3fv(normalAt, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        glUniform4fv(colorAt, 1, glm::value_ptr(d->color));
        glUniform3fv(emissionAt, 1, glm::value_ptr(d->emission));
        glBindVertexArray(gpu->vao);
        glDrawElements(GL_TRIANGLES, gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.meshes;
        stats.triangles += static_cast<std::size_t>(gpu->indexCount / 3);
    }
    glDisable(GL_CULL_FACE);
}

void Renderer::Impl::buildQuads(const RenderList& list) {
    quadVertices.clear();
    quadBatches.clear();
    auto batch = [&](QuadMode mode, GLuint texture) {
        std::size_t quad = quadVertices.size() / 4;
        if (!quadBatches.empty() && quadBatches.back().mode == mode && quadBatches.back().texture == texture) return;
        quadBatches.push_back({mode, texture, quad, 0});
    };
    auto closeBatch = [&] { quadBatches.back().quadCount = quadVertices.size() / 4 - quadBatches.back().firstQuad; };
    auto depth = [&](glm::vec3 p) { return glm::dot(p - cameraPosition, cameraForward); };

    // Blob shadows lie just above the ground they darken.
    batch(ShadowQuad, whiteTexture);
    for (const ShadowDraw& s : list.shadows) {
        glm::vec3 c = s.position + glm::vec3(0.0f, 0.01f, 0.0f);
        glm::vec4 dark(0.0f, 0.0f, 0.0f, 0.38f);
        float r = s.radius;
        pushQuad(quadVertices, QuadVertex{c + glm::vec3(-r, 0, -r), {-1, -1}, dark}, QuadVertex{c + glm::vec3(-r, 0, r), {-1, 1}, dark},
                 QuadVertex{c + glm::vec3(r, 0, r), {1, 1}, dark}, QuadVertex{c + glm::vec3(r, 0, -r), {1, -1}, dark});
    }
    closeBatch();

    batch(FlatQuad, whiteTexture);
    for (const LineDraw& line : list.lines) {
        const auto& p = line.points;
        if (p.size() < 2) continue;
        std::vector<glm::vec3> side(p.size());
        glm::vec3 previous = cameraRight;
        for (std::size_t i = 0; i < p.size(); ++i) {
            glm::vec3 tangent = p[std::min(i + 1, p.size() - 1)] - p[i == 0 ? 0 : i - 1];
            glm::vec3 s = glm::cross(tangent, cameraPosition - p[i]);
            float length = glm::length(s);
            side[i] = (length > 1e-6f ? s / length : previous) * (line.width * 0.5f);
            previous = side[i] / std::max(line.width * 0.5f, 1e-6f);
        }
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            pushQuad(quadVertices, QuadVertex{p[i] - side[i], {0, 0}, line.color}, QuadVertex{p[i] + side[i], {0, 1}, line.color},
                     QuadVertex{p[i + 1] + side[i + 1], {1, 1}, line.color},
                     QuadVertex{p[i + 1] - side[i + 1], {1, 0}, line.color});
        }
    }
    closeBatch();

    std::vector<const SpriteDraw*> sprites;
    for (const SpriteDraw& s : list.sprites) sprites.push_back(&s);
    std::stable_sort(sprites.begin(), sprites.end(), [&](auto* a, auto* b) {
        return depth(glm::vec3(a->model[3])) > depth(glm::vec3(b->model[3]));
    });
    for (const SpriteDraw* s : sprites) {
        batch(PictureQuad, picture(s->picture));
        glm::vec2 h = s->size * 0.5f;
        auto corner = [&](float x, float y) { return glm::vec3(s->model * glm::vec4(x, y, 0.0f, 1.0f)); };
        pushQuad(quadVertices, QuadVertex{corner(-h.x, -h.y), {0, 0}, s->color}, QuadVertex{corner(-h.x, h.y), {0, 1}, s->color},
                 QuadVertex{corner(h.x, h.y), {1, 1}, s->color}, QuadVertex{corner(h.x, -h.y), {1, 0}, s->color});
        closeBatch();
        ++stats.sprites;
    }

    std::vector<const ParticleDraw*> particles;
    for (const ParticleDraw& p : list.particles) particles.push_back(&p);
    std::stable_sort(particles.begin(), particles.end(),
                     [&](auto* a, auto* b) { return depth(a->position) > depth(b->position); });
    batch(ParticleQuad, whiteTexture);
    for (const ParticleDraw* p : particles) {
        glm::vec3 r = cameraRight * (p->size * 0.5f), u = cameraUp * (p->size * 0.5f);
        pushQuad(quadVertices, QuadVertex{p->position - r - u, {-1, -1}, p->color}, QuadVertex{p->position - r + u, {-1, 1}, p->color},
                 QuadVertex{p->position + r + u, {1, 1}, p->color}, QuadVertex{p->position + r - u, {1, -1}, p->color});
    }
    closeBatch();
    stats.particles = static_cast<int>(particles.size());
}

void Renderer::Impl::drawQuads(const RenderList& list, std::size_t firstBatch, std::size_t endBatch) {
    glUseProgram(quadProgram);
    setWorldUniforms(quadProgram, list);
    glUniform1i(uniform(quadProgram, "uPicture"), 0);
    const GLint modeAt = uniform(quadProgram, "uMode");
    glBindVertexArray(quadVao);
    glActiveTexture(GL_TEXTURE0);
    for (std::size_t b = firstBatch; b < endBatch; ++b) {
        const QuadBatch& q = quadBatches[b];
        if (q.quadCount == 0) continue;
        glUniform1i(modeAt, q.mode);
        glBindTexture(GL_TEXTURE_2D, q.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(q.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(q.firstQuad * 6 * sizeof(std::uint32_t)));
    }
}

void Renderer::Impl::buildUi(const RenderList& list) {
    const int rows = font.rows();
    const FrameStats counted = stats;
    layOutUi(list);
    if (font.rows() != rows) {   // a glyph grew the atlas: the ones laid out before it moved
        stats = counted;
        layOutUi(list);
    }
    if (font.rows() != fontRows) uploadFont();
    glm::ivec2 dirty = font.dirtyRows();
    if (dirty.x != dirty.y) {  // glyphs baked this frame
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirty.x, FontAtlas::atlasWidth, dirty.y - dirty.x, GL_RED, GL_UNSIGNED_BYTE,
                        font.pixels().data() + static_cast<std::size_t>(dirty.x) * FontAtlas::atlasWidth);
        font.markClean();
    }
}

void Renderer::Impl::layOutUi(const RenderList& list) {
    uiVertices.clear();
    uiDraws.clear();
    // Items in paint order; one of the same kind and texture as the item before joins its draw.
    auto add = [&](UiKind kind, GLuint texture, std::size_t first) {
        const std::size_t count = uiVertices.size() / 4 - first;
        if (count == 0) return;
        if (!uiDraws.empty() && uiDraws.back().kind == kind && uiDraws.back().texture == texture) {
            uiDraws.back().quadCount += count;
        } else {
            uiDraws.push_back({kind, texture, first, count});
        }
    };
    for (const UiItem& item : list.ui.items) {
        std::size_t first = uiVertices.size() / 4;
        if (const auto* r = std::get_if<UiPanel>(&item)) {
            const PixelRect& a = r->rect;
            // A see-through panel (a full-screen touch area) would still cost a pass over every
            // pixel it covers, for nothing: a software renderer loses a third of a large frame to it.
            if (a.width <= 0.0f || a.height <= 0.0f || r->color.a <= 0.0f) continue;
            const glm::vec3 sizeRadius(a.width, a.height, r->cornerRadius);
            pushQuad(uiVertices, UiVertex{{a.x, a.y}, {0, 0}, {0, 0}, r->color, sizeRadius},
                     UiVertex{{a.x, a.y + a.height}, {0, 1}, {0, a.height}, r->color, sizeRadius},
                     UiVertex{{a.x + a.width, a.y + a.height}, {1, 1}, {a.width, a.height}, r->color, sizeRadius},
                     UiVertex{{a.x + a.width, a.y}, {1, 0}, {a.width, 0}, r->color, sizeRadius});
            const GLuint texture = picture(r->picture);
            add(texture == whiteTexture ? PlainItem : PictureItem, texture, first);
        } else {
            const UiText& t = std::get<UiText>(item);
            const glm::vec4 c = t.color;
            for (const GlyphQuad& g : layoutText(font, t)) {
                pushQuad(uiVertices, UiVertex{g.min, g.uvMin, {}, c, {}}, UiVertex{{g.min.x, g.max.y}, {g.uvMin.x, g.uvMax.y}, {}, c, {}},
                         UiVertex{g.max, g.uvMax, {}, c, {}}, UiVertex{{g.max.x, g.min.y}, {g.uvMax.x, g.uvMin.y}, {}, c, {}});
            }
            add(TextItem, fontTexture, first);
        }
        ++stats.uiItems;
    }
}

void Renderer::Impl::drawUi(const RenderList& list) {
    if (uiDraws.empty()) return;
    ensureQuadIndices(uiVertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(),
                 GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    for (GLuint program : uiPrograms) {
        glUseProgram(program);
        glUniform2f(uniform(program, "uScreen"), std::max(list.ui.width, 1.0f), std::max(list.ui.height, 1.0f));
        glUniform1i(uniform(program, "uTexture"), 0);
    }
    glBindVertexArray(uiVao);
    glActiveTexture(GL_TEXTURE0);
    for (const UiDraw& d : uiDraws) {
        glUseProgram(uiPrograms[d.kind]);
        glBindTexture(GL_TEXTURE_2D, d.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(d.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(d.firstQuad * 6 * sizeof(std::uint32_t)));
    }
}

Renderer::Renderer(const MeshLibrary& meshes, const PictureLibrary& pictures, std::unique_ptr<FontAtlas> font)
    : impl_(std::make_unique<Impl>(meshes, pictures, std::move(font))) {
    impl_->init();
}

Renderer::~Renderer() {
    impl_->release();
}

const FrameStats& Renderer::lastFrame() const {
    return impl_->stats;
}

void Renderer::setSceneScale(float scale) {
    impl_->sceneScale = std::clamp(scale, 0.25f, 1.0f);
}

float Renderer::sceneScale() const {
    return impl_->sceneScale;
}

void Renderer::setSceneSamples(int samples) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    impl_->samplesWanted = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
    if (impl_->samplesWanted < 2) impl_->samplesWanted = 0;
}

int Renderer::sceneSamples() const {
    return impl_->samples;
}

glm::ivec2 Renderer::lastSceneSize() const {
    return impl_->lastSceneSize;
}

void Renderer::draw(const RenderList& list, glm::ivec2 drawableSize) {
    Impl& r = *impl_;
    r.stats = FrameStats{};
    glm::ivec2 size = glm::max(drawableSize, glm::ivec2(1));
    // The 3D pass at its scale; the camera keeps the window's shape whatever the rounding. Drawn
    // smaller or multisampled, it goes into a target of its own and is stretched (or copied)
    // over the window; otherwise straight into the window.
    glm::ivec2 scene = size;
    if (r.sceneScale < 1.0f) scene = glm::max(glm::ivec2(glm::round(glm::vec2(size) * r.sceneScale)), glm::ivec2(1));
    bool multisampled = r.samplesWanted > 1 && r.useMultisampledTarget(scene);
    bool offscreen = (multisampled || scene != size) && r.useSceneTarget(scene, !multisampled);
    if (!offscreen && (multisampled || scene != size)) {   // no smaller target to be had: full size
        scene = size;
        multisampled = r.samplesWanted > 1 && r.useMultisampledTarget(scene);
        offscreen = multisampled && r.useSceneTarget(scene, false);
        if (!offscreen && multisampled) r.samplesWanted = 0;   // nothing to resolve into
        multisampled = offscreen;
    }
    if (!multisampled) r.dropMultisampledTarget();
    if (!offscreen) r.dropSceneTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, multisampled ? r.multisampledFramebuffer : offscreen ? r.sceneFramebuffer : 0);
    r.lastSceneSize = scene;
    glViewport(0, 0, scene.x, scene.y);
    glDepthMask(GL_TRUE);
    // Only the depth is cleared: every pixel's colour is written before anything reads it, by an
    // opaque mesh or else by the sky, which covers the whole screen on the far plane. The stencil
    // is cleared with the depth, though nothing uses it: they share their memory, and a software
    // renderer clears the depth alone by reading and writing back every pixel's stencil (twice
    // the time of the whole clear at 1080 x 1920).
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_BLEND);

    r.setCamera(list.camera, size);
    {
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
        // The first draw call in a context has Mesa's llvmpipe make a few small allocations it
        // keeps for as long as the driver is loaded, never freed: once it unloads they read as
        // leaks. That call is the first opaque mesh's, or the sky's when there is none.
        std::optional<__lsan::ScopedDisabler> driverAllocations;
        if (!r.drawnBefore) driverAllocations.emplace();
#endif
        r.drawMeshes(list, false);
        r.drawSky(list, size);  // after the opaque meshes, so covered pixels skip it
        r.drawnBefore = true;
    }

    r.buildQuads(list);
    r.ensureQuadIndices(r.quadVertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, r.quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.quadVertices.size() * sizeof(QuadVertex)),
                 r.quadVertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Shadows sit under see-through meshes, pulled towards the camera to win over the ground.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    r.drawQuads(list, 0, 1);
    glDisable(GL_POLYGON_OFFSET_FILL);
    r.drawMeshes(list, true);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    r.drawQuads(list, 1, r.quadBatches.size());
    if (multisampled) r.resolveMultisampled();
    if (offscreen) r.stretchScene(size);

    r.buildUi(list);
    r.drawUi(list);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

} // namespace glyph::sdl
