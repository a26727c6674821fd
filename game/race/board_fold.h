#pragma once
// A sign board that folds away once the player's runner is past it, so the race camera behind
// the runner never flies into it and the runner stays in sight for the stunt beyond. Only the
// look folds: the board's children tip forward about the foot of the panel and its shape picture
// fades out; the board object itself, its trigger volume, layer, tag and sprite switch stay as
// they are, so the runners behind still meet it as the race rules say.
//
// Its face ("cover", a child with a picture) shows a question mark until the shape is revealed;
// from then on it shows the shape too, tinted green once the board is solved, so the board never
// turns blank when the game hides the shape again.
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph {
class SpriteRenderer;
}  // namespace glyph

namespace glyph::game {

class boardFold : public Behaviour {
public:
    float foldSeconds = 0.3f;        // from upright to flat
    float pivotHeight = -0.9f;       // the foot of the panel, in the board's own frame
    float passedBy = 0.4f;           // the runner is this far past the board's plane
    float fold = 0;                  // 0 upright ... 1 flat
    bool folding = false;

    void start() override;
    void lateUpdate() override;

    static void reflect(Reflect<boardFold>& r);

private:
    void pose();

    void dressCover();
    const glm::mat4& worldToLocal();

    Ref<GameObject> player_;
    Ref<GameObject> cover_;
    Ref<SpriteRenderer> shape_;   // the board's own picture, the shape
    Ref<SpriteRenderer> face_;    // the cover's
    bool revealed_ = false;
    struct Rest {
        Ref<GameObject> part;
        glm::vec3 position;
        glm::quat rotation;
    };
    std::vector<Rest> rest_;
    float pictureAlpha_ = 1;
    // The parent chain the kept world-to-local matrix was worked out from, the board first.
    struct Link {
        const Transform* transform;
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    std::vector<Link> chain_;
    glm::mat4 worldToLocal_{1.0f};
};

}  // namespace glyph::game
