/*
 * Opens the fixture scene as a headless session and reads from it what the tests compare: the
 * probe's counters and an element's place on the screen. Paths are looked up anew on each call and
 * dereferenced unchecked, so a path must exist in the scene.
 */
#include "window_fixture.h"

#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"

namespace glyph::test {

GLYPH_COMPONENT(ClickProbe);

std::unique_ptr<GameSession> openFixture(int screenWidth, int screenHeight) {
    RunOptions options;
    options.headless = true;
    options.scene = GLYPH_SOURCE_DIR "/tests/backend/sdl/fixtures/window_scene.json";
    options.prefs = ":memory:";
    options.assets = GLYPH_SOURCE_DIR "/assets";
    options.screenWidth = screenWidth;
    options.screenHeight = screenHeight;
    auto session = std::make_unique<GameSession>(options);
    session->frame(1.0 / 60);
    return session;
}

ClickProbe& probeOf(GameSession& session) {
    return *session.world().findPath("probe")->getComponent<ClickProbe>();
}

glm::vec4 screenBounds(GameSession& session, const std::string& path) {
    const Screen& screen = session.world().service<Screen>();
    // Measured against the session's current screen size, not openFixture's defaults.
    const UiRect r = screenRect(*session.world().findPath(path), screen.width, screen.height);
    return {r.min.x, r.min.y, r.max.x, r.max.y};
}

} // namespace glyph::test
