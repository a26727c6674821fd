#pragma once
// What the renderer draws, as component data that behaviours change: cameras, meshes with
// materials, sprites, lines, particle emitters and lights. The draw path reads them each frame.
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace glyph {

class Camera : public Component {
public:
    float fieldOfView = 60;     // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float depth = 0;            // the active camera with the highest depth is drawn last (on top)
    Color background{0.55f, 0.8f, 1.f, 1.f};
    bool clearDepthOnly = false;   // drawn over the cameras below it
    static void reflect(Reflect<Camera>& r) {
        r.field("fieldOfView", &Camera::fieldOfView).field("nearClip", &Camera::nearClip)
            .field("farClip", &Camera::farClip).field("depth", &Camera::depth)
            .field("background", &Camera::background).field("clearDepthOnly", &Camera::clearDepthOnly);
    }
    // The main camera: the first active, enabled camera tagged "MainCamera".
    static Camera* main(World& world);
};

struct Material {
    Color color = colors::white;
    Color emission = colors::black;
    bool operator==(const Material&) const = default;
};

// A material in a scene file: { "color": [r, g, b], "emission": [r, g, b] } (either may be left out).
template <> struct FieldTraits<Material> {
    static constexpr bool isRef = false;
    static Json toJson(const Material& m) {
        return Json{{"color", FieldTraits<Color>::toJson(m.color)}, {"emission", FieldTraits<Color>::toJson(m.emission)}};
    }
    static void fromJson(Material& m, const Json& j, const FieldContext& cx) {
        if (!j.is_object()) cx.fail("a material { \"color\": ..., \"emission\": ... }");
        for (auto& [k, v] : j.items()) {
            if (k == "color") FieldTraits<Color>::fromJson(m.color, v, cx.at(k));
            else if (k == "emission") FieldTraits<Color>::fromJson(m.emission, v, cx.at(k));
            else cx.at(k).fail("color or emission");
        }
    }
    static void remap(Material&, const Remap&) {}
    static void name(Material&, const char*) {}
};

// The mesh and its shadow are set through the setters (or reflection), which list the object in
// the world's change log: the render list keeps where each mesh stands and looks at one again only
// when the log lists it. The materials are read as they are whenever the mesh is drawn.
class MeshRenderer : public Component {
public:
    const std::string& mesh() const { return mesh_; }   // a mesh of the mesh library: primitives or generated ones
    void setMesh(std::string mesh);
    bool castShadow() const { return castShadow_; }     // a blob shadow on the ground below
    void setCastShadow(bool cast);
    std::vector<Material> materials{Material{}};
    static void reflect(Reflect<MeshRenderer>& r) {
        r.field("mesh", &MeshRenderer::mesh_).field("materials", &MeshRenderer::materials)
            .field("castShadow", &MeshRenderer::castShadow_);
    }
    Material& material() { return materials.at(0); }

private:
    std::string mesh_ = "box";
    bool castShadow_ = false;
};

class SpriteRenderer : public Component {
public:
    std::string picture;               // a picture of the picture library (a sign tag names its shape)
    Color color = colors::white;
    glm::vec2 size{1, 1};              // in world units
    static void reflect(Reflect<SpriteRenderer>& r) {
        r.field("picture", &SpriteRenderer::picture).field("color", &SpriteRenderer::color)
            .field("size", &SpriteRenderer::size);
    }
};

class LineRenderer : public Component {
public:
    std::vector<glm::vec3> points;
    float width = 0.1f;
    Color color = colors::white;
    bool useWorldSpace = true;
    static void reflect(Reflect<LineRenderer>& r) {
        r.field("points", &LineRenderer::points).field("width", &LineRenderer::width)
            .field("color", &LineRenderer::color).field("useWorldSpace", &LineRenderer::useWorldSpace);
    }
};

class Light : public Component {
public:
    Color color = colors::white;
    float intensity = 1;
    static void reflect(Reflect<Light>& r) { r.field("color", &Light::color).field("intensity", &Light::intensity); }
};

struct Particle {
    glm::vec3 position{0};
    glm::vec3 velocity{0};
    Color color = colors::white;
    float size = 0.2f;
    float age = 0;
    float lifetime = 1;
};

// A particle emitter: bursts (and an optional steady rate) of billboard particles that fly,
// fall with `gravity` and fade over their lifetime. The live particles can be read and written.
class ParticleSystem : public Component {
public:
    int burstCount = 10;
    float rate = 0;                    // particles per second while playing (0: bursts only)
    float lifetime = 1;
    float speed = 3;
    float spread = 180;                // cone angle in degrees around the object's up
    float size = 0.2f;
    float gravity = 0;
    float duration = 1;                // a playing emitter stops emitting after this long
    bool loop = false;
    bool playOnEnable = true;
    bool worldSpace = true;
    std::vector<Color> colors{colors::white};

    void play();
    void stop();                       // stops emitting; the live particles fade out
    void clear();
    bool isPlaying() const;            // emitting, or particles still alive
    std::vector<Particle>& particles() { return particles_; }
    const std::vector<Particle>& particles() const { return particles_; }

    void onEnable() override;
    void update() override;

    static void reflect(Reflect<ParticleSystem>& r) {
        r.field("burstCount", &ParticleSystem::burstCount).field("rate", &ParticleSystem::rate)
            .field("lifetime", &ParticleSystem::lifetime).field("speed", &ParticleSystem::speed)
            .field("spread", &ParticleSystem::spread).field("size", &ParticleSystem::size)
            .field("gravity", &ParticleSystem::gravity).field("duration", &ParticleSystem::duration)
            .field("loop", &ParticleSystem::loop).field("playOnEnable", &ParticleSystem::playOnEnable)
            .field("worldSpace", &ParticleSystem::worldSpace).field("colors", &ParticleSystem::colors);
    }

private:
    void age(float dt);
    void stream(float dt);
    void burst();
    void emitOne();

    std::vector<Particle> particles_;
    bool emitting_ = false;
    float clock_ = 0;
    float owed_ = 0;
    long emitted_ = 0;   // colours cycle by emission order
};

} // namespace glyph
