#include "backend/sdl/scene_adapter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "backend/sdl/character_pictures.h"
#include "backend/sdl/pole_pictures.h"
#include "backend/sdl/rope_drawing.h"
#include "backend/sdl/sign_pictures.h"
#include "backend/sdl/track_mesh.h"
#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/track/track.h"
#include "game/gesture/strokes.h"
#include "game/layers.h"

namespace glyph::sdl {

namespace {

constexpr float kSecondMaterialGlow = 0.5f;

constexpr int kGroundLayer = game::layers::kGround;
constexpr float kShadowReach = 30.0f;     // no shadow for a caster higher than this above ground

glm::vec4 rgba(const Color& c) { return c.vec(); }

// ---------------------------------------------------------------------------------------------
// Camera and light

void fillCamera(const Camera& camera, RenderList& list) {
    const Transform& t = camera.gameObject().transform();
    CameraView& view = list.camera;
    view.position = t.position();
    view.rotation = t.rotation();
    view.fieldOfView = camera.fieldOfView;
    view.nearPlane = camera.nearClip;
    view.farPlane = camera.farClip;
    // The background colour is the sky overhead; the horizon is a paler mix of it, and far
    // things fade into that.
    const glm::vec3 background(camera.background.r, camera.background.g, camera.background.b);
    view.skyTop = background * 0.9f;
    view.skyHorizon = glm::mix(background, glm::vec3(1.0f), 0.55f);
    list.lighting.fogColor = view.skyHorizon;
    list.lighting.fogEnd = std::min(Lighting{}.fogEnd, camera.farClip);
}

void fillLight(World& world, RenderList& list) {
    const Lighting defaults;
    list.lighting.sunDirection = defaults.sunDirection;
    list.lighting.sunColor = defaults.sunColor;
    for (Light* light : world.findObjectsOfType<Light>()) {
        if (!light->enabled()) continue;
        const Transform& t = light->gameObject().transform();
        list.lighting.sunDirection = t.rotation() * glm::vec3(0, 0, 1);
        // A white light of intensity 1 gives the renderer's usual sun.
        list.lighting.sunColor = glm::vec3(light->color.r, light->color.g, light->color.b) * light->intensity *
                                 defaults.sunColor;
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Overlay cameras

// What an overlay camera sees, moved in front of the view camera. A point's place in the
// overlay's camera space, scaled uniformly (which keeps it on the same pixel) and across by the
// ratio of the two fields of view, becomes its place in the view camera's space, just beyond
// the near plane, so it stays on top of the world.
class Overlay {
public:
    Overlay(const Camera& overlay, const CameraView& view) {
        const Transform& t = overlay.gameObject().transform();
        eye_ = t.position();
        turn_ = glm::normalize(t.rotation());
        near_ = overlay.nearClip;
        range_ = overlay.farClip;
        widen_ = std::tan(glm::radians(view.fieldOfView) * 0.5f) / std::tan(glm::radians(overlay.fieldOfView) * 0.5f);
        viewEye_ = view.position;
        viewTurn_ = glm::normalize(view.rotation);
        viewNear_ = view.nearPlane;
    }

    float depth(glm::vec3 p) const { return glm::dot(p - eye_, turn_ * glm::vec3(0, 0, 1)); }
    bool sees(glm::vec3 p) const { return depth(p) > near_ && glm::distance(p, eye_) <= range_; }

    // The move for things whose nearest point lies `nearest` deep in the overlay's view.
    float scale(float nearest) const { return 2.0f * viewNear_ / std::max(nearest, 1e-3f); }
    glm::mat4 matrix(float nearest) const {
        const float s = scale(nearest);
        return glm::translate(glm::mat4(1.0f), viewEye_) * glm::mat4_cast(viewTurn_) *
               glm::scale(glm::mat4(1.0f), glm::vec3(s * widen_, s * widen_, s)) * glm::mat4_cast(glm::inverse(turn_)) *
               glm::translate(glm::mat4(1.0f), -eye_);
    }
    float widthScale(float nearest) const { return scale(nearest) * widen_; }

private:
    glm::vec3 eye_{0.0f}, viewEye_{0.0f};
    glm::quat turn_{1, 0, 0, 0}, viewTurn_{1, 0, 0, 0};
    float near_ = 0.3f, range_ = 1000.0f, widen_ = 1.0f, viewNear_ = 0.3f;
};

struct Overlays {
    std::vector<Overlay> list;
    // The topmost overlay that sees the point, or null: then the view camera draws it.
    const Overlay* at(glm::vec3 p) const {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->sees(p)) return &*it;
        return nullptr;
    }
};

glm::vec3 moved(const glm::mat4& m, glm::vec3 p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// ---------------------------------------------------------------------------------------------
// What the view camera sees

// How much wider than the game's screen the sides of the view stand: the window's own shape may
// differ from the screen's for the frame of a resize.
constexpr float kSideMargin = 1.25f;

// The view camera's volume. A sphere wholly outside one of its six sides cannot show.
class ViewVolume {
public:
    ViewVolume() = default;   // without a view camera: sees everything
    ViewVolume(const CameraView& view, float aspect) {
        const float halfV = glm::radians(view.fieldOfView) * 0.5f;
        if (!(halfV > 0.0f && halfV < glm::radians(89.0f)) || !(aspect > 0.0f) || !(view.farPlane > 0.0f)) return;
        const float halfH = std::atan(std::tan(halfV) * aspect * kSideMargin);
        const glm::quat turn = glm::normalize(view.rotation);
        eye_ = view.position;
        right_ = turn * glm::vec3(1, 0, 0);
        up_ = turn * glm::vec3(0, 1, 0);
        forward_ = turn * glm::vec3(0, 0, 1);
        near_ = view.nearPlane;
        far_ = view.farPlane;
        sinV_ = std::sin(halfV);
        cosV_ = std::cos(halfV);
        sinH_ = std::sin(halfH);
        cosH_ = std::cos(halfH);
        on_ = true;
    }

    bool sees(glm::vec3 centre, float radius) const {
        if (!on_) return true;
        if (!(radius >= 0.0f) || !std::isfinite(radius)) return true;   // a size that is no number: draw it
        const glm::vec3 q = centre - eye_;
        const float x = glm::dot(q, right_), y = glm::dot(q, up_), z = glm::dot(q, forward_);
        if (z < near_ - radius || z > far_ + radius) return false;
        // The distance inside each side, of a point in camera space: z sin(half angle) - |x or y| cos(half angle).
        if (z * sinV_ - std::abs(y) * cosV_ < -radius) return false;
        if (z * sinH_ - std::abs(x) * cosH_ < -radius) return false;
        return true;
    }

private:
    bool on_ = false;
    glm::vec3 eye_{0.0f}, right_{1, 0, 0}, up_{0, 1, 0}, forward_{0, 0, 1};
    float near_ = 0.0f, far_ = 0.0f, sinV_ = 0.0f, cosV_ = 1.0f, sinH_ = 0.0f, cosH_ = 1.0f;
};

// The largest stretch a model matrix gives any direction (the length of its longest axis).
float largestScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// ---------------------------------------------------------------------------------------------
// Shadows

// What shadows fall on: solid ground (layer 9 colliders), flat ground planes (plane meshes on
// layer 9) and the tracks' paths.
struct Ground {
    Physics* physics = nullptr;
    std::vector<const Transform*> planes;
    std::vector<const Track*> tracks;

    Ground(World& world, const std::vector<MeshRenderer*>& renderers, const std::vector<Track*>& shownTracks)
        : physics(world.system<Physics>()) {
        for (MeshRenderer* r : renderers)
            if (r->enabled() && r->mesh == "plane" && r->gameObject().layer == kGroundLayer) planes.push_back(&r->gameObject().transform());
        for (Track* t : shownTracks) tracks.push_back(t);
    }

    // The height of the highest ground at or below the point.
    std::optional<float> below(glm::vec3 point) const {
        std::optional<float> best;
        auto offer = [&](float y) {
            if (y <= point.y + 0.1f && (!best || y > *best)) best = y;
        };
        if (physics) {
            // The collision world is as the last physics step left it: at most a step behind.
            auto hit = physics->collisionWorld().raycast(point, glm::vec3(0, -1, 0), kShadowReach, 1u << kGroundLayer);
            if (hit) offer(hit->point.y);
        }
        for (const Transform* plane : planes) {
            const glm::vec3 local = plane->inverseTransformPoint(point);
            if (std::abs(local.x) <= 5.0f && std::abs(local.z) <= 5.0f) offer(plane->transformPoint({local.x, 0, local.z}).y);
        }
        for (const Track* track : tracks) {
            const Spline& path = track->spline();
            if (path.length() <= 0.0) continue;
            const glm::vec3 on = path.positionAt(path.nearestFraction(point));
            if (glm::length(glm::vec2(on.x - point.x, on.z - point.z)) <= track->width * 0.5f) offer(on.y);
        }
        return best;
    }
};

// A shadow lies within kShadowReach below its caster and is at most kLargestShadow across.
constexpr float kLargestShadow = 4.0f;

void addShadow(const Ground& ground, const Transform& caster, const ViewVolume& view, RenderList& list) {
    const glm::vec3 at = caster.position();
    // Where the ground is need not be looked for when nowhere it could be is in view.
    const float halfReach = (kShadowReach + 0.1f) * 0.5f;
    if (!view.sees({at.x, at.y + 0.1f - halfReach, at.z}, std::hypot(halfReach, kLargestShadow))) return;
    const std::optional<float> floor = ground.below(at);
    if (!floor) return;
    const float height = at.y - *floor;
    if (height > kShadowReach) return;
    const glm::vec3 scale = glm::abs(caster.lossyScale());
    float radius = std::clamp(std::max(scale.x, scale.z), 0.15f, kLargestShadow);
    // A body at standing height keeps its full blob; one in the air leaves a smaller one.
    radius *= std::clamp(1.0f - std::max(height - 1.5f, 0.0f) / 10.0f, 0.45f, 1.0f);
    const glm::vec3 shadow(at.x, *floor, at.z);
    if (!view.sees(shadow, radius)) return;
    list.shadows.push_back({shadow, radius});
}

// ---------------------------------------------------------------------------------------------
// The draws

template <class Bounds>
void addMeshes(World& world, const std::vector<Track*>& shownTracks, const Overlays& overlays, const ViewVolume& view,
               Bounds&& boundsOf, RenderList& list) {
    const std::vector<MeshRenderer*> renderers = world.findObjectsOfType<MeshRenderer>();
    const Ground ground(world, renderers, shownTracks);
    for (MeshRenderer* renderer : renderers) {
        if (!renderer->enabled()) continue;
        const GameObject& object = renderer->gameObject();
        const Material material = renderer->materials.empty() ? Material{} : renderer->materials.front();
        MeshDraw draw{renderer->mesh, object.transform().localToWorld(), rgba(material.color),
                      glm::vec3(material.emission.r, material.emission.g, material.emission.b)};
        // A mesh is drawn in one colour; a second material shows as a glow over the first (a
        // sinking stepping stone paints its second material green, black while it rests).
        if (renderer->materials.size() > 1) {
            const Color& glow = renderer->materials[1].color;
            draw.emission += glm::vec3(glow.r, glow.g, glow.b) * kSecondMaterialGlow;
        }
        if (renderer->mesh == "track" && object.getComponent<Track>()) {
            draw.mesh = SceneAdapter::trackMeshName(object);
            draw.model = glm::mat4(1.0f);   // the path is in world space already
        }
        const glm::vec3 at(draw.model[3]);
        if (const Overlay* overlay = overlays.at(at)) {
            draw.model = overlay->matrix(overlay->depth(at)) * draw.model;
            list.meshes.push_back(std::move(draw));
            continue;
        }
        if (renderer->castShadow) addShadow(ground, object.transform(), view, list);
        if (const SceneAdapter::MeshBounds* bounds = boundsOf(draw.mesh))
            if (!view.sees(moved(draw.model, bounds->centre), bounds->radius * largestScale(draw.model))) continue;
        list.meshes.push_back(std::move(draw));
    }
}

void addSprites(World& world, const Overlays& overlays, const ViewVolume& view, RenderList& list) {
    for (SpriteRenderer* sprite : world.findObjectsOfType<SpriteRenderer>()) {
        if (!sprite->enabled()) continue;
        SpriteDraw draw{sprite->picture, sprite->gameObject().transform().localToWorld(), rgba(sprite->color), sprite->size};
        const glm::vec3 at(draw.model[3]);
        if (const Overlay* overlay = overlays.at(at)) draw.model = overlay->matrix(overlay->depth(at)) * draw.model;
        else if (!view.sees(at, 0.5f * glm::length(draw.size) * largestScale(draw.model))) continue;
        list.sprites.push_back(std::move(draw));
    }
}

// An overlay's line, moved in front of the view, as flat quads facing the camera, one per piece
// with square ends that cover the joints: sprites draw nearest last, so it stays over the world's
// sprites too, where a line would go under them.
void addOverlayLine(const LineDraw& line, glm::vec3 eye, RenderList& list) {
    const float half = line.width * 0.5f;
    for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
        const glm::vec3 a = line.points[i], b = line.points[i + 1];
        const float length = glm::distance(a, b);
        if (length < 1e-6f) continue;
        const glm::vec3 along = (b - a) / length, middle = (a + b) * 0.5f;
        const glm::vec3 facing = glm::normalize(eye - middle);
        const glm::vec3 across = glm::cross(facing, along);
        if (glm::length(across) < 1e-6f) continue;
        glm::mat4 model(1.0f);
        model[0] = glm::vec4(along, 0);
        model[1] = glm::vec4(glm::normalize(across), 0);
        model[2] = glm::vec4(-facing, 0);
        model[3] = glm::vec4(middle, 1);
        list.sprites.push_back({"", model, line.color, {length + 2.0f * half, line.width}});
    }
}

void addLines(World& world, const Overlays& overlays, RenderList& list) {
    for (LineRenderer* line : world.findObjectsOfType<LineRenderer>()) {
        if (!line->enabled() || line->points.size() < 2) continue;
        LineDraw draw{line->points, line->width, rgba(line->color)};
        if (!line->useWorldSpace) {
            const Transform& t = line->gameObject().transform();
            for (glm::vec3& p : draw.points) p = t.transformPoint(p);
        }
        const Overlay* overlay = overlays.at(draw.points.front());
        if (!overlay) {
            list.lines.push_back(std::move(draw));
            continue;
        }
        float nearest = overlay->depth(draw.points.front());
        for (const glm::vec3& p : draw.points) nearest = std::min(nearest, std::max(overlay->depth(p), 1e-3f));
        const glm::mat4 m = overlay->matrix(nearest);
        for (glm::vec3& p : draw.points) p = moved(m, p);
        draw.width *= overlay->widthScale(nearest);
        addOverlayLine(draw, list.camera.position, list);
    }
}

void addParticles(World& world, const Overlays& overlays, RenderList& list) {
    for (ParticleSystem* system : world.findObjectsOfType<ParticleSystem>()) {
        if (!system->enabled() || onScreenEmitter(*system)) continue;
        const Transform& t = system->gameObject().transform();
        for (const Particle& p : system->particles()) {
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            glm::vec4 color = rgba(p.color);
            color.a *= 1.0f - life * life;   // fades out towards the end of its life
            ParticleDraw draw{system->worldSpace ? p.position : t.transformPoint(p.position), p.size, color};
            if (const Overlay* overlay = overlays.at(draw.position)) {
                const float depth = overlay->depth(draw.position);
                draw.position = moved(overlay->matrix(depth), draw.position);
                draw.size *= overlay->widthScale(depth);
            }
            list.particles.push_back(draw);
        }
    }
}

} // namespace

SceneAdapter::SceneAdapter(MeshLibrary& meshes, PictureLibrary& pictures) : meshes_(meshes), pictures_(pictures) {
    addPolePictures(pictures_);
}

void SceneAdapter::drawSignPicture(const std::string& name) {
    if (name.empty() || pictures_.contains(name)) return;
    if (const game::SignShape* shape = game::findSignShape(name)) pictures_.add(name, signPicture(shape->expected));
    else addExtraPicture(pictures_, name);
}

void SceneAdapter::drawCharacterPicture(World& world, const std::string& name) {
    const std::string prefix = kCharacterPicturePrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || pictures_.contains(name)) return;
    if (const GameObject* model = world.templateRoot(name.substr(prefix.size()))) pictures_.add(name, characterPicture(*model));
}

CameraLayers SceneAdapter::cameraLayers(World& world) {
    std::vector<Camera*> cameras;
    for (Camera* camera : world.findObjectsOfType<Camera>())
        if (camera->enabled()) cameras.push_back(camera);
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    CameraLayers layers;
    for (Camera* camera : cameras) {
        if (!camera->clearDepthOnly || !layers.view) {
            layers.view = camera;
            layers.overlays.clear();
        } else {
            layers.overlays.push_back(camera);
        }
    }
    return layers;
}

std::string SceneAdapter::trackMeshName(const GameObject& trackObject) { return "track:" + trackObject.path(); }

const SceneAdapter::MeshBounds* SceneAdapter::boundsOf(const std::string& mesh) {
    const MeshLibrary::Entry* entry = meshes_.find(mesh);
    if (!entry) return nullptr;
    MeshBounds& bounds = bounds_[mesh];
    if (bounds.version == entry->version) return &bounds;
    bounds = {entry->version, glm::vec3(0.0f), 0.0f};
    const std::vector<glm::vec3>& points = entry->data.positions;
    if (points.empty()) return &bounds;
    glm::vec3 low = points.front(), high = points.front();
    for (const glm::vec3& p : points) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    bounds.centre = (low + high) * 0.5f;
    for (const glm::vec3& p : points) bounds.radius = std::max(bounds.radius, glm::distance(p, bounds.centre));
    bounds.radius *= 1.0001f;   // what rounding takes off stays inside
    return &bounds;
}

void SceneAdapter::updateTracks(const std::vector<Track*>& shownTracks) {
    for (Track* track : shownTracks) {
        const Spline& path = track->spline();
        TrackKey key{path.controlPoints(), track->width, track->laneWidth};
        const std::string name = trackMeshName(track->gameObject());
        auto found = tracks_.find(name);
        if (found != tracks_.end() && found->second == key) continue;
        meshes_.add(name, trackRibbon(path, track->width, track->laneWidth));
        tracks_[name] = std::move(key);
    }
}

void SceneAdapter::fillUi(World& world, RenderList& list, const UiFeedback& feedback) {
    const Screen* screen = world.tryService<Screen>();
    const Screen size = screen ? *screen : Screen{};
    list.ui.width = static_cast<float>(size.width);
    list.ui.height = static_cast<float>(size.height);
    collectUi(world, {size.width, size.height}, feedback, list.ui.items);
    addScreenParticles(world, static_cast<float>(size.width) / 1080.0f, list.ui.items);
    for (const UiItem& item : list.ui.items)
        if (const auto* panel = std::get_if<UiPanel>(&item)) {
            drawSignPicture(panel->picture);
            drawCharacterPicture(world, panel->picture);
        }
}

void SceneAdapter::fill(World& world, RenderList& list, const UiFeedback& feedback) {
    list.clearDraws();
    const CameraLayers cameras = cameraLayers(world);
    if (cameras.view) fillCamera(*cameras.view, list);
    Overlays overlays;
    if (cameras.view)
        for (const Camera* camera : cameras.overlays) overlays.list.emplace_back(*camera, list.camera);
    fillLight(world, list);
    const std::vector<Track*> shownTracks = world.findObjectsOfType<Track>();
    updateTracks(shownTracks);
    ViewVolume view;
    if (cameras.view) {
        const Screen* screen = world.tryService<Screen>();
        const Screen size = screen ? *screen : Screen{};
        view = ViewVolume(list.camera, static_cast<float>(size.width) / static_cast<float>(std::max(size.height, 1)));
    }
    addMeshes(world, shownTracks, overlays, view, [this](const std::string& mesh) { return boundsOf(mesh); }, list);
    addSprites(world, overlays, view, list);
    for (const SpriteDraw& sprite : list.sprites) drawSignPicture(sprite.picture);
    addLines(world, overlays, list);
    addRopes(world, list);
    addCables(world, list);
    addParticles(world, overlays, list);
    fillUi(world, list, feedback);
}

} // namespace glyph::sdl
