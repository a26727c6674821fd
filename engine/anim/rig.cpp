#include "engine/anim/rig.h"

#include <glm/gtc/constants.hpp>

#include "engine/anim/animator_component.h"

namespace glyph {

GLYPH_COMPONENT(Rig);

namespace rig {
namespace {

glm::quat turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

constexpr glm::vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

} // namespace

glm::quat jointRotation(std::string_view part, glm::vec3 angles) {
    if (part == "head") {
        // The head points up from the neck: turning its top forward nods the face down.
        return turn(-angles.z, kZ) * turn(angles.x, kX) * turn(-angles.y, kY);
    }
    // Limbs hang down from their joint, so a forward swing turns the far end towards +z; raising
    // a limb out to its side turns it away from the body: towards -x on the left, +x on the right.
    const bool left = part.starts_with("left");
    return turn(left ? -angles.z : angles.z, kZ) * turn(-angles.x, kX) * turn(angles.y, kY);
}

glm::quat bodyRotation(float pitch, float yaw, float roll) {
    return turn(-yaw, kY) * turn(pitch, kX) * turn(-roll, kZ);
}

} // namespace rig

namespace {

GameObject* findDescendant(const GameObject& root, std::string_view name) {
    for (GameObject* child : root.children()) {
        if (child->name() == name) return child;
        if (GameObject* found = findDescendant(*child, name)) return found;
    }
    return nullptr;
}

// One part's channel values: the angles (or, for the body, the offset) and the body's turn.
struct PartChannels {
    glm::vec3 xyz{0.0f};
    glm::vec3 turn{0.0f};  // pitch, yaw, roll
};

} // namespace

void Rig::bind() {
    parts_.clear();
    for (std::string_view name : kParts) {
        GameObject* part = findDescendant(gameObject(), name);
        if (!part) continue;
        const Transform& t = part->transform();
        parts_.push_back({name, part->self(), t.localPosition, t.localRotation});
    }
    bound_ = true;
}

void Rig::apply(const anim::Pose& pose) {
    if (!bound_) bind();
    std::array<PartChannels, kParts.size()> channels{};
    for (const auto& [key, value] : pose) {
        const std::string_view name(key);
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view part = name.substr(0, dot), channel = name.substr(dot + 1);
        for (std::size_t i = 0; i < kParts.size(); ++i) {
            if (kParts[i] != part) continue;
            PartChannels& c = channels[i];
            if (channel == "x") c.xyz.x = value;
            else if (channel == "y") c.xyz.y = value;
            else if (channel == "z") c.xyz.z = value;
            else if (channel == "pitch") c.turn.x = value;
            else if (channel == "yaw") c.turn.y = value;
            else if (channel == "roll") c.turn.z = value;
        }
    }
    for (Part& part : parts_) {
        GameObject* object = part.object.get();
        if (!object) continue;
        std::size_t index = 0;
        while (kParts[index] != part.name) ++index;
        const PartChannels& c = channels[index];
        Transform& t = object->transform();
        if (part.name == "body") {
            t.localPosition = part.restPosition + c.xyz;
            t.localRotation = part.restRotation * rig::bodyRotation(c.turn.x, c.turn.y, c.turn.z);
        } else {
            t.localPosition = part.restPosition;
            t.localRotation = part.restRotation * rig::jointRotation(part.name, c.xyz);
        }
    }
}

void Rig::lateUpdate() {
    const Animator* animator = gameObject().getComponent<Animator>();
    if (!animator) return;
    apply(animator->state().pose());
}

} // namespace glyph
