/*
 * Picks the main camera, reports mesh changes to the world and simulates particles. Playing an
 * emitter resets its clock and emits a burst; each update then ages the live particles and, while
 * emitting, streams new ones. Stopping ends only the emission, so the emitter counts as playing
 * until its last particle expires.
 */
#include "engine/render/components.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/world.h"

namespace glyph {

Camera* Camera::main(World& world) {
    for (Camera* camera : world.findObjectsOfType<Camera>())
        if (camera->enabled() && camera->gameObject().tag == "MainCamera")
            return camera;
    return nullptr;
}

void MeshRenderer::setMesh(std::string mesh) {
    mesh_ = std::move(mesh);
    world().changed(transform());
}

void MeshRenderer::setCastShadow(bool cast) {
    castShadow_ = cast;
    world().changed(transform());
}

void ParticleSystem::play() {
    emitting_ = true;
    clock_ = 0;
    owed_ = 0;
    burst();
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::clear() { particles_.clear(); }

bool ParticleSystem::isPlaying() const { return emitting_ || !particles_.empty(); }

void ParticleSystem::onEnable() {
    if (playOnEnable)
        play();
}

void ParticleSystem::update() {
    const float dt = world().deltaTime();
    // Ageing comes first, so particles streamed in this frame keep age 0 until the next update.
    age(dt);
    if (emitting_)
        stream(dt);
}

void ParticleSystem::age(float dt) {
    // Gravity pulls toward the world's down, which a local-space emitter sees turned.
    glm::vec3 down{0, -1, 0};
    if (!worldSpace)
        down = glm::inverse(transform().rotation()) * down;
    for (Particle& p : particles_) {
        p.velocity += down * (gravity * dt);
        p.position += p.velocity * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::stream(float dt) {
    // Walks the frame in pieces so a loop boundary inside it restarts the cycle at the right time.
    while (emitting_ && dt > 0) {
        // With duration 1, clock 0.9 and dt 0.3, the first piece is 0.1; a looping emitter then
        // restarts and streams the remaining 0.2.
        const float step = std::min(dt, std::max(0.f, duration - clock_));
        clock_ += step;
        dt -= step;
        // The fraction carries over between frames: at rate 10 and 0.016 s frames, 0.16 accrues
        // each time, the seventh emits one particle and 0.12 stays owed.
        owed_ += rate * step;
        while (owed_ >= 1) {
            owed_ -= 1;
            emitOne();
        }
        if (clock_ < duration)
            break;
        // A zero duration must not loop: each step would be 0, dt would never shrink and the walk
        // would not end.
        if (loop && duration > 0) {
            clock_ = 0;
            burst();
        } else {
            emitting_ = false;
        }
    }
}

void ParticleSystem::burst() {
    for (int i = 0; i < burstCount; ++i)
        emitOne();
}

void ParticleSystem::emitOne() {
    Random& random = world().random();
    // A direction at most `spread` degrees from up, evenly over that cap of the sphere.
    const float maxAngle = glm::radians(std::clamp(spread, 0.f, 180.f));
    // Drawing the cosine rather than the angle keeps particles from crowding round the axis;
    // spread 180 gives -1 to 1, the whole sphere.
    const float cosAngle = random.range(std::cos(maxAngle), 1.f);
    const float sinAngle = std::sqrt(std::max(0.f, 1 - cosAngle * cosAngle));
    const float around = random.range(0.f, glm::two_pi<float>());
    glm::vec3 direction{sinAngle * std::cos(around), cosAngle, sinAngle * std::sin(around)};

    Particle p;
    if (worldSpace) {
        p.position = transform().position();
        direction = transform().rotation() * direction;
    }
    p.velocity = direction * speed;
    // Playing again does not reset the count, so the colour cycle carries on across restarts.
    p.color = colors.empty() ? colors::white : colors[static_cast<size_t>(emitted_ % static_cast<long>(colors.size()))];
    p.size = size;
    p.lifetime = lifetime;
    ++emitted_;
    particles_.push_back(p);
}

GLYPH_COMPONENT(Camera);
GLYPH_COMPONENT(MeshRenderer);
GLYPH_COMPONENT(SpriteRenderer);
GLYPH_COMPONENT(LineRenderer);
GLYPH_COMPONENT(Light);
GLYPH_COMPONENT(ParticleSystem);

} // namespace glyph
