/*
 * Holds three small race components that work independently. One compares the three runners'
 * distances to the finish point each frame and hangs the crown on the nearest, using references
 * gathered when it is enabled. Another counts arrivals and tells the first caller apart from later
 * ones. The last one only logs how near its object is to the player's runner.
 */
#include "game/opponents/standings.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/race/model_script.h"

namespace glyph::game {

namespace {

const glm::vec3 kCrownTilt{-90, 0, 0};   // the crown model lies flat on its anchor this way
constexpr float kKillDistance = 1;

Ref<GameObject> objectNamed(World& world, const char* name) {
    return need(world.find(name), name).self();
}

// Where the crown sits on a runner: the anchor of its character model in use.
Ref<GameObject> crownAnchorOf(GameObject& runner) {
    auto& script = need(runner.getComponentInChildren<ModelScript>(), "the runner model's ModelScript");
    return script.crownPos;
}

}  // namespace

// --- king ------------------------------------------------------------------------------------

void king::onEnable() {
    // takePos has to be set before the component is enabled: the references are gathered nowhere
    // else, and update uses all of them.
    if (!takePos) return;
    ending = objectNamed(world(), "end");
    player = objectNamed(world(), "aj");
    e1 = objectNamed(world(), "aj (1)");
    e2 = objectNamed(world(), "aj (2)");
    // The anchors are taken once per enabling, so a runner whose model changes afterwards keeps
    // its old anchor here until the crown is enabled again.
    head = crownAnchorOf(*player);
    head1 = crownAnchorOf(*e1);
    head2 = crownAnchorOf(*e2);
}

void king::update() {
    // Straight-line distances, not along the track; each place worked out once (an anchor sits
    // deep in its runner's model).
    const glm::vec3 end = ending->transform().position();
    const glm::vec3 at0 = head->transform().position();
    const float d0 = glm::distance(end, at0);
    const glm::vec3 at1 = head1->transform().position();
    const float d1 = glm::distance(end, at1);
    const glm::vec3 at2 = head2->transform().position();
    const float d2 = glm::distance(end, at2);
    // A frozen crown keeps its parent and so still rides on its last wearer. The distances above
    // are worked out regardless, so the anchors must stay valid.
    if (over) return;
    // Strict comparisons: a tie with the player goes to an opponent, a tie between the
    // opponents to "aj (2)".
    if (d0 < d1 && d0 < d2) crownAt(head->transform(), at0);
    else if (d1 < d2) crownAt(head1->transform(), at1);
    else crownAt(head2->transform(), at2);
}

// Uses the given transform's own position instead of looking up a model's anchor, and ignores
// over. Unless over is set, the next update places the crown again by distance.
void king::CrownMethod(Transform& Player) { crownAt(Player, Player.position()); }

// The parent is set first, so that the tilt and position written after it are the ones that last.
// The lift is along world y: an anchor at height 2 with addValue 0.5 puts the crown at 2.5.
void king::crownAt(Transform& wearer, const glm::vec3& anchor) {
    const glm::vec3 target = anchor + glm::vec3(0, addValue, 0);
    Transform& crown = transform();
    crown.setParent(&wearer);
    crown.setEulerAngles(kCrownTilt);
    crown.setPosition(target);
}

void king::reflect(Reflect<king>& r) {
    r.findsByName("end", "the finish point just behind the finish line")
        .findsByName("aj", "the player's runner").findsByName("aj (1)", "an opponent runner").findsByName("aj (2)", "an opponent runner");
    r.summary("the crown: sits on the runner nearest the finish point \"end\"");
    r.field("head", &king::head)
        .field("head1", &king::head1)
        .field("head2", &king::head2)
        .field("ending", &king::ending)
        .field("addValue", &king::addValue).unit("units", "height of the crown above the wearer's anchor")
        .field("over", &king::over).note("the crown is frozen on its wearer")
        .field("player", &king::player)
        .field("e1", &king::e1)
        .field("e2", &king::e2)
        .field("takePos", &king::takePos).note("the race has started: the runners are looked up");
}

// --- ending ----------------------------------------------------------------------------------

int ending::reached() {
    // Three calls return 1, 0 and 0 while rank becomes 1, 2 and 3. The result only says whether
    // the caller was first; its place is the value of rank straight after its own call.
    const int before = rank;
    rank = before + 1;
    return before == 0 ? 1 : 0;
}

void ending::reflect(Reflect<ending>& r) {
    r.summary("the finish counter the three runners share: ranks their arrivals");
    r.field("rank", &ending::rank).note("arrivals so far");
}

// --- playerkilling ---------------------------------------------------------------------------

void playerkilling::awake() {
    player = objectNamed(world(), "aj");
}

void playerkilling::update() {
    tagname = gameObject().tag;
    // Truncation widens the test below: a distance of 1.9 becomes 1 and counts as close, while 2.0
    // does not.
    dis = std::trunc(glm::distance(transform().position(), player->transform().position()));
    log(std::to_string(static_cast<int>(dis)));
    // Being close only writes this line, again on every such frame; the runner itself is not
    // touched.
    if (dis <= kKillDistance) log("kill the player");
}

void playerkilling::reflect(Reflect<playerkilling>& r) {
    r.findsByName("aj", "the player's runner");
    r.summary("logs its distance to the player's runner every frame, and \"kill the player\" when it is close");
    r.field("dis", &playerkilling::dis)
        .field("player", &playerkilling::player)
        .field("tagname", &playerkilling::tagname);
}

GLYPH_COMPONENT(king);
GLYPH_COMPONENT(ending);
GLYPH_COMPONENT(playerkilling);

}  // namespace glyph::game
