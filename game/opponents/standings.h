#pragma once
// Who is ahead and who has finished: the crown on the runner nearest the finish point, the
// finish counter the three runners share, and a small proximity log.
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph::game {

// The crown: each frame it sits on whichever runner's crown anchor is nearest the point "end".
class king : public Behaviour {
public:
    Ref<GameObject> head;    // crown anchor of the player's model
    Ref<GameObject> head1;   // crown anchor of the model of "aj (1)"
    Ref<GameObject> head2;   // crown anchor of the model of "aj (2)"
private:
    Ref<GameObject> ending;  // the point "end"
    float addValue = 0.3f;   // height of the crown above its anchor
public:
    bool over = false;       // the crown is frozen where it is
    Ref<GameObject> player;  // "aj"
    Ref<GameObject> e1;      // "aj (1)"
    Ref<GameObject> e2;      // "aj (2)"
    bool takePos = false;    // the runners may be looked up (set when the race starts)

    void onEnable() override;
    void update() override;

    // Puts the crown on the leader's anchor, `addValue` above it, lying flat.
    void CrownMethod(Transform& Player);

private:
    void crownAt(Transform& wearer, const glm::vec3& anchor);   // anchor: the wearer's world position

public:

    static void reflect(Reflect<king>& r);
};

// The finish counter: how many runners have crossed the finish line so far.
class ending : public Behaviour {
public:
    int rank = 0;

    // Counts one arrival; 1 for the first runner to arrive, 0 for every later one.
    int reached();

    static void reflect(Reflect<ending>& r);
};

// A diagnostic: logs its distance to the player's runner every frame.
class playerkilling : public Behaviour {
public:
    void awake() override;
    void update() override;

    static void reflect(Reflect<playerkilling>& r);

private:
    float dis = 0;
    Ref<GameObject> player;
    std::string tagname;
};

}  // namespace glyph::game
