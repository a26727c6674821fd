#pragma once
// A character rig: each late frame, the pose of the Animator on the same object moves the parts
// of the character below it, so the keyframed clips (assets/animation/runner.json) show.
//
// A character is built from primitives under six descendants named after the parts:
//
//   body       carries the whole figure: the pivot at the feet, the other five parts below it
//   head       pivot at the neck
//   leftArm    pivot at the shoulder, the arm hanging down (-y) from it; on the -x side
//   rightArm   the same on the +x side
//   leftLeg    pivot at the hip, the leg hanging down from it; on the -x side
//   rightLeg   the same on the +x side
//
// Each part is posed relative to the local position and rotation it had when the rig first saw
// it (its rest pose). Channels, as the clips name them ("leftLeg.x"):
//   body.x / body.y / body.z        offset in units along the model's x (right), y (up), z (forward)
//   body.pitch / .yaw / .roll       degrees: pitch + leans forward, yaw + turns left, roll + leans right
//   head.x / head.y / head.z        degrees: x + nods down, y + looks left, z + tilts right
//   <arm or leg>.x / .y / .z        degrees: x + swings the limb forward, y twists it about its
//                                   length, z + raises it out to its own side
// A channel the current clip does not name holds its part at rest. A part that is missing is
// skipped; the others still move.
//
// Put the Rig on the model's root, beside its Animator:
//   { "type": "Animator", "controller": "runner" }, { "type": "Rig" }
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace glyph {

class Rig : public Component {
public:
    static constexpr std::array<std::string_view, 6> kParts{"body", "head", "leftArm", "rightArm", "leftLeg", "rightLeg"};

    Rig() = default;
    // A copy finds its own parts: the found ones belong to the original.
    Rig(const Rig& other) : Component(other) {}

    void lateUpdate() override;
    // Poses the parts from `pose` at once (lateUpdate does it from the Animator).
    void apply(const anim::Pose& pose);
    // Poses the parts from the animator's state, as apply(animator.pose()) without making a Pose.
    void applyFrom(const anim::Animator& animator);
    // Forgets the parts and their rest poses, so the next pose finds them again.
    void rebind() { parts_.clear(); bound_ = false; }

    static void reflect(Reflect<Rig>&) {}

private:
    struct KeptTurn {
        float degrees = 0;
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        bool known = false;
    };
    struct Part {
        std::size_t index = 0;   // into kParts
        Ref<GameObject> object;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        std::array<KeptTurn, 3> turns{};   // its last three turns, by the angle each was for
    };
    // One part's channel values: the angles (or, for the body, the offset) and the body's turn.
    struct PartChannels {
        glm::vec3 xyz{0.0f};
        glm::vec3 turn{0.0f};  // pitch, yaw, roll
    };
    struct Channels {
        std::array<PartChannels, kParts.size()> parts{};
        void put(int slot, float value);
    };
    void bind();
    void place(const Channels& channels);

    std::vector<Part> parts_;
    bool bound_ = false;
    // The value of each channel of the clip last posed from, as a place in Channels (-1: none of
    // the rig's): worked out once per clip rather than from the channel names every frame.
    const anim::Clip* slotsOf_ = nullptr;
    std::shared_ptr<const anim::ControllerDef> slotsDefinition_;
    std::vector<int> slots_;
};

namespace rig {

// The local turn of a part for its channels' angles in degrees (`angles` = .x, .y, .z), following
// the conventions above. `part` is one of Rig::kParts other than "body".
glm::quat jointRotation(std::string_view part, glm::vec3 angles);
// The turn of the whole figure for body.pitch, body.yaw and body.roll in degrees.
glm::quat bodyRotation(float pitch, float yaw, float roll);

} // namespace rig

} // namespace glyph
