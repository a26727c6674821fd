#pragma once
// The window tests' fixture scene (fixtures/window_scene.json) run in a headless session, and a
// behaviour that counts the clicks and edits its buttons and field send.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "backend/session/session.h"
#include "engine/core/component.h"

namespace glyph::test {

class ClickProbe : public Behaviour {
public:
    int clicks = 0;
    int edits = 0;
    void clicked() { ++clicks; }
    void edited() { ++edits; }
    static void reflect(Reflect<ClickProbe>& r) {
        r.field("clicks", &ClickProbe::clicks).field("edits", &ClickProbe::edits)
            .method("clicked", &ClickProbe::clicked).method("edited", &ClickProbe::edited);
    }
};

// A session on the fixture with a 1080 x 1920 screen, one frame run.
std::unique_ptr<GameSession> openFixture(int screenWidth = 1080, int screenHeight = 1920);
ClickProbe& probeOf(GameSession& session);

// An element's rectangle on the screen: (min x, min y, max x, max y), origin bottom-left.
glm::vec4 screenBounds(GameSession& session, const std::string& path);

} // namespace glyph::test
