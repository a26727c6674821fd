#include "engine/anim/rig.h"

#include <cstring>

#include <glm/gtc/constants.hpp>

#include "engine/anim/animator_component.h"

namespace glyph {

GLYPH_COMPONENT(Rig);

namespace rig {
namespace {

glm::quat turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

constexpr glm::vec3 kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

} // namespace

namespace {

// The turns of a part, each of them one angle about one axis; `turn(k, degrees, axis)` gives the
// k-th (0, 1, 2), so that a rig can keep each one while its angle stays the same.
template <class Turn> glm::quat jointTurns(bool head, bool left, glm::vec3 angles, Turn&& turn) {
    if (head) {
        // The head points up from the neck: turning its top forward nods the face down.
        return turn(0, -angles.z, kZ) * turn(1, angles.x, kX) * turn(2, -angles.y, kY);
    }
    // Limbs hang down from their joint, so a forward swing turns the far end towards +z; raising
    // a limb out to its side turns it away from the body: towards -x on the left, +x on the right.
    return turn(0, left ? -angles.z : angles.z, kZ) * turn(1, -angles.x, kX) * turn(2, angles.y, kY);
}

template <class Turn> glm::quat bodyTurns(float pitch, float yaw, float roll, Turn&& turn) {
    return turn(0, -yaw, kY) * turn(1, pitch, kX) * turn(2, -roll, kZ);
}

glm::quat freshTurn(int, float degrees, glm::vec3 axis) { return turn(degrees, axis); }

} // namespace

glm::quat jointRotation(std::string_view part, glm::vec3 angles) {
    return jointTurns(part == "head", part.starts_with("left"), angles, freshTurn);
}

glm::quat bodyRotation(float pitch, float yaw, float roll) { return bodyTurns(pitch, yaw, roll, freshTurn); }

} // namespace rig

namespace {

GameObject* findDescendant(const GameObject& root, std::string_view name) {
    for (GameObject* child : root.children()) {
        if (child->name() == name) return child;
        if (GameObject* found = findDescendant(*child, name)) return found;
    }
    return nullptr;
}

constexpr std::array<std::string_view, 6> kChannels{"x", "y", "z", "pitch", "yaw", "roll"};

// Where the channel `key` ("leftArm.x") puts its value among a rig's part channels: the part's
// index in Rig::kParts times 6 plus the channel's in kChannels; -1 for a key of no part's.
int slotOf(std::string_view key) {
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return -1;
    const std::string_view part = key.substr(0, dot), channel = key.substr(dot + 1);
    for (std::size_t i = 0; i < Rig::kParts.size(); ++i) {
        if (Rig::kParts[i] != part) continue;
        for (std::size_t c = 0; c < kChannels.size(); ++c)
            if (channel == kChannels[c]) return static_cast<int>(i * kChannels.size() + c);
        return -1;
    }
    return -1;
}

} // namespace

void Rig::bind() {
    parts_.clear();
    for (std::size_t i = 0; i < kParts.size(); ++i) {
        GameObject* part = findDescendant(gameObject(), kParts[i]);
        if (!part) continue;
        const Transform& t = part->transform();
        parts_.push_back({i, part->self(), t.localPosition(), t.localRotation()});
    }
    bound_ = true;
}

void Rig::Channels::put(int slot, float value) {
    PartChannels& c = parts[static_cast<std::size_t>(slot) / kChannels.size()];
    switch (static_cast<std::size_t>(slot) % kChannels.size()) {
    case 0: c.xyz.x = value; break;
    case 1: c.xyz.y = value; break;
    case 2: c.xyz.z = value; break;
    case 3: c.turn.x = value; break;
    case 4: c.turn.y = value; break;
    default: c.turn.z = value; break;
    }
}

void Rig::apply(const anim::Pose& pose) {
    Channels channels;
    for (const auto& [key, value] : pose)
        if (const int slot = slotOf(key); slot >= 0) channels.put(slot, value);
    place(channels);
}

void Rig::applyFrom(const anim::Animator& animator) {
    const anim::Clip* playing = animator.clip();
    if (!playing) return apply(anim::Pose{});
    const anim::Clip& clip = *playing;
    if (slotsOf_ != &clip) {
        slots_.clear();
        for (const anim::Channel& channel : clip.channels) slots_.push_back(slotOf(channel.name));
        slotsOf_ = &clip;
        slotsDefinition_ = animator.sharedDefinition();   // keeps the clip where slotsOf_ says
    }
    // In the clip's order, so that of two channels of one name the later one holds, as in a Pose.
    const float local = clip.localTime(animator.stateTime(), animator.looping());
    Channels channels;
    for (std::size_t i = 0; i < clip.channels.size(); ++i)
        if (slots_[i] >= 0) channels.put(slots_[i], clip.channels[i].sample(local));
    place(channels);
}

void Rig::place(const Channels& channels) {
    if (!bound_) bind();
    for (Part& part : parts_) {
        GameObject* object = part.object.get();
        if (!object) continue;
        const PartChannels& c = channels.parts[part.index];
        Transform& t = object->transform();
        // A turn whose angle is what it was last time is the same turn: most channels hold still.
        auto kept = [&part](int k, float degrees, glm::vec3 axis) {
            KeptTurn& slot = part.turns[static_cast<std::size_t>(k)];
            if (!slot.known || std::memcmp(&slot.degrees, &degrees, sizeof degrees) != 0)
                slot = {degrees, rig::turn(degrees, axis), true};
            return slot.rotation;
        };
        if (part.index == 0) {   // the body
            t.setLocalPosition(part.restPosition + c.xyz);
            t.setLocalRotation(part.restRotation * rig::bodyTurns(c.turn.x, c.turn.y, c.turn.z, kept));
        } else {
            t.setLocalPosition(part.restPosition);
            t.setLocalRotation(part.restRotation * rig::jointTurns(part.index == 1, kParts[part.index].starts_with("left"), c.xyz, kept));
        }
    }
}

void Rig::lateUpdate() {
    const Animator* animator = gameObject().getComponent<Animator>();
    if (!animator) return;
    applyFrom(animator->state());
}

} // namespace glyph
