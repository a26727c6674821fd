/*
 * Appends debug drawings to a render list that already holds the frame's camera and UI size. For
 * each call that finds the view on, DebugView::add builds a Painter, which adds trigger boxes,
 * then runner rays, then the text panel. World shapes go in as lines and particles, while labels
 * pass through Projector to become UI items in pixels. Projector copies the camera when it is
 * built, so the list must be filled before add is called.
 */
#include "backend/sdl/debug_view.h"

#include <cstdio>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/track/track_follower.h"
#include "game/layers.h"
#include "game/opponents/ai.h"
#include "game/race/running.h"

namespace glyph::sdl {

namespace {

constexpr float kWireWidth = 0.06f;
constexpr float kRayWidth = 0.08f;
constexpr glm::vec4 kRayHitColour{1.0f, 0.15f, 0.1f, 1.0f};
constexpr glm::vec4 kRayClearColour{1.0f, 1.0f, 1.0f, 0.9f};
constexpr glm::vec4 kPanelColour{0.0f, 0.0f, 0.0f, 0.55f};

glm::vec4 layerColour(int layer) {
    namespace L = game::layers;
    switch (layer) {
    case L::kSign: return {1.0f, 0.9f, 0.1f, 1.0f};
    case L::kSolved: return {0.2f, 0.95f, 0.3f, 1.0f};
    case L::kStunt: return {1.0f, 0.5f, 0.05f, 1.0f};
    default: return {0.2f, 0.9f, 1.0f, 1.0f};
    }
}

// snprintf cuts text that does not fit the 32 bytes, so a huge value is shortened and never
// overruns.
std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// World points to the pixels of the UI screen, as the renderer projects them.
class Projector {
public:
    explicit Projector(const RenderList& list) : width_(list.ui.width), height_(list.ui.height) {
        const CameraView& c = list.camera;
        // The transpose of a rotation matrix is its inverse, which holds only without scale, hence
        // the normalised quaternion.
        const glm::mat3 rotation = glm::mat3_cast(glm::normalize(c.rotation));
        const glm::mat4 view = glm::mat4(glm::transpose(rotation)) * glm::translate(glm::mat4(1.0f), -c.position);
        const float aspect = width_ / std::max(height_, 1.0f);
        // The clamps keep the projection defined when the camera has a field of view of 0 or 180
        // degrees, a near plane of 0, or a far plane in front of the near one.
        const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(std::clamp(c.fieldOfView, 1.0f, 179.0f)), aspect,
                                                           std::max(c.nearPlane, 1e-4f), std::max(c.farPlane, c.nearPlane * 2.0f));
        viewProjection_ = projection * view;
    }

    // False for a point behind the camera or off the screen.
    bool project(glm::vec3 world, glm::vec2& pixel) const {
        const glm::vec4 clip = viewProjection_ * glm::vec4(world, 1.0f);
        // w is the distance in front of the camera. Dividing by a negative one would mirror a
        // point behind the camera onto the screen, and one near zero would blow up.
        if (clip.w <= 1e-3f) return false;
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        if (std::abs(ndc.x) > 1.0f || std::abs(ndc.y) > 1.0f) return false;
        // Maps -1..1 to 0..size, with y growing upward: on a screen 1080 wide, x = 0.5 lands at
        // pixel 810.
        pixel = {(ndc.x * 0.5f + 0.5f) * width_, (ndc.y * 0.5f + 0.5f) * height_};
        return true;
    }

private:
    float width_, height_;
    glm::mat4 viewProjection_{1.0f};
};

class Painter {
public:
    Painter(World& world, RenderList& list) : world_(world), list_(list), projector_(list) {
        // A width of 1080 gives about 26 pixels. Below roughly 583 wide, the floor of 14 keeps the
        // text readable.
        textSize_ = std::max(14.0f, list.ui.width * 0.024f);
    }

    void volumes() {
        for (Collider* c : world_.findObjectsOfType<Collider>()) {
            if (!c->isTrigger() || !c->enabled()) continue;
            const GameObject& o = c->gameObject();
            if (!o.activeInHierarchy()) continue;
            const Transform& t = o.transform();
            const glm::vec3 centre = t.transformPoint(c->center());
            // Measured to the collider's centre, so a long volume whose near end is within reach
            // still drops out when its centre is not.
            if (glm::distance(centre, list_.camera.position) > DebugView::kReach) continue;
            const glm::vec4 colour = layerColour(o.layer());
            // Spheres and capsules are drawn as the boxes that enclose them, the capsule standing
            // along its local y. A collider of another type gets a label but no box.
            if (auto* box = dynamic_cast<BoxCollider*>(c)) wireBox(t.localToWorld(), c->center(), box->size(), colour);
            else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) wireBox(t.localToWorld(), c->center(), glm::vec3(sphere->radius() * 2), colour);
            else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c))
                wireBox(t.localToWorld(), c->center(), glm::vec3(capsule->radius() * 2, capsule->height(), capsule->radius() * 2), colour);
            // A layer without a name gives just the number, as in "tag [8]"; a named one has the
            // name after the number.
            std::string label = o.tag + " [" + std::to_string(o.layer());
            if (auto name = game::layers::nameOf(o.layer()); !name.empty()) label += " " + std::string(name);
            label += "]";
            labelAt(centre, label, colour);
        }
    }

    // Uses the height and length constants of the runner classes themselves, so changing those
    // changes the drawn ray too.
    void rays() {
        for (game::running* r : world_.findObjectsOfType<game::running>())
            ray(r->gameObject(), game::running::kRayHeight, game::running::kRayLength);
        for (game::AI* ai : world_.findObjectsOfType<game::AI>())
            ray(ai->gameObject(), game::AI::kRayHeight, game::AI::kLookAheadLength);
    }

    void panel() {
        std::vector<std::string> lines;
        for (game::running* r : world_.findObjectsOfType<game::running>()) {
            // An empty wehave is shown as no armed board, and selected is then left out.
            std::string board = r->wehave.empty() ? "no board armed" : "board " + r->selected + " wants \"" + r->wehave + "\"";
            lines.push_back(runnerLine(r->gameObject()) + "  " + board);
        }
        for (game::AI* ai : world_.findObjectsOfType<game::AI>()) {
            // makedes is tested first, so doit is shown only while makedes is false.
            const std::string next = ai->makedes ? "no board armed" : ai->doit ? "next board: pass" : "next board: fail";
            lines.push_back(runnerLine(ai->gameObject()) + "  " + next);
        }
        if (lines.empty()) return;
        const float lineHeight = textSize_ * 1.3f;
        const float margin = textSize_ * 0.5f;
        // At a text size of 20, two lines take 2 * 26 + 2 * 10 = 72 pixels.
        const float height = lineHeight * static_cast<float>(lines.size()) + margin * 2;
        // At the foot of the screen, where the HUD has nothing.
        const PixelRect box{margin, margin * 2, list_.ui.width - margin * 2, height};
        list_.ui.items.push_back(UiPanel{box, kPanelColour, "", margin});
        for (size_t i = 0; i < lines.size(); ++i) {
            UiText text;
            text.text = lines[i];
            // y grows upward, so the first line sits just under the top margin and each later one
            // a line height lower.
            text.rect = {box.x + margin, box.y + box.height - margin - lineHeight * static_cast<float>(i + 1), box.width - margin * 2, lineHeight};
            text.size = textSize_;
            text.color = glm::vec4(1.0f);
            list_.ui.items.push_back(std::move(text));
        }
    }

private:
    std::string runnerLine(const GameObject& runner) const {
        std::string line = runner.name();
        if (const auto* f = runner.getComponent<TrackFollower>())
            line += "  track " + fixed(f->position, 4) + "  speed " + fixed(f->followSpeed, 1) + (f->enabled() ? "" : " (stopped)");
        return line;
    }

    void ray(const GameObject& runner, float height, float length) {
        if (!runner.activeInHierarchy()) return;
        const Transform& t = runner.transform();
        const glm::vec3 origin = t.position() + glm::vec3(0, height, 0);
        const glm::vec3 forward = t.forward();
        // The view casts a ray of its own at drawing time; it does not read back a result the
        // runner stored.
        const auto hit = Physics::of(world_).raycast(origin, forward, length);
        const glm::vec3 end = hit ? hit->point : origin + forward * length;
        list_.lines.push_back(LineDraw{{origin, end}, kRayWidth, hit ? kRayHitColour : kRayClearColour});
        if (!hit) return;
        list_.particles.push_back(ParticleDraw{hit->point, 0.5f, kRayHitColour});
        labelAt(hit->point + glm::vec3(0, 0.6f, 0), runner.name() + " sees " + hit->object().tag, kRayHitColour);
    }

    // The corners are built in the collider's local space and then go through the full matrix, so
    // the box turns and scales with its object.
    void wireBox(const glm::mat4& model, glm::vec3 centre, glm::vec3 size, glm::vec4 colour) {
        const glm::vec3 h = size * 0.5f;
        glm::vec3 corner[8];
        // The bits of i choose the side: 1 for x, 2 for y, 4 for z. Corner 5 is therefore +x, -y,
        // +z. The rings below rely on this numbering: 0, 1, 5, 4 go round the bottom, and adding 2
        // to each gives the top.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 local = centre + glm::vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
            corner[i] = glm::vec3(model * glm::vec4(local, 1.0f));
        }
        // The bottom and top rings, then the four uprights.
        for (int top : {0, 2}) list_.lines.push_back(LineDraw{{corner[top], corner[top + 1], corner[top + 5], corner[top + 4], corner[top]}, kWireWidth, colour});
        // These are the four corners with the y bit clear, and adding 2 sets it.
        for (int i : {0, 1, 4, 5}) list_.lines.push_back(LineDraw{{corner[i], corner[i + 2]}, kWireWidth, colour});
    }

    // The label is dropped whole when its point is off the screen, even if part of its text would
    // have fitted.
    void labelAt(glm::vec3 world, const std::string& label, glm::vec4 colour) {
        glm::vec2 at;
        if (!projector_.project(world, at)) return;
        // An estimate, not a measurement: 0.6 of the text size per byte, plus one text size of
        // padding. Ten characters at size 20 make 140 pixels.
        const float width = textSize_ * 0.6f * static_cast<float>(label.size()) + textSize_;
        const PixelRect rect{at.x - width * 0.5f, at.y - textSize_ * 0.7f, width, textSize_ * 1.4f};
        list_.ui.items.push_back(UiPanel{rect, kPanelColour, "", textSize_ * 0.3f});
        UiText text;
        text.text = label;
        text.rect = rect;
        text.size = textSize_;
        text.color = colour;
        text.align = TextAlign::Centre;
        list_.ui.items.push_back(std::move(text));
    }

    World& world_;
    RenderList& list_;
    Projector projector_;
    float textSize_;
};

} // namespace

void DebugView::add(World& world, RenderList& list) const {
    // When the view is off, the list is left untouched and no objects are searched for.
    if (!on) return;
    Painter painter(world, list);
    painter.volumes();
    painter.rays();
    painter.panel();
}

} // namespace glyph::sdl
