#pragma once
// The end-of-match panel's texts: the player's place, score and the best score ever
// reached on this device, which it keeps in the stored preference "BestScore".

#include "engine/core/handle.h"
#include "engine/scene/component.h"

namespace engine {
class Text;
}

class ScoreView : public engine::Component {
  public:
    engine::Ref<engine::Text> ranking;
    engine::Ref<engine::Text> score;
    engine::Ref<engine::Text> bestScore;

    static constexpr const char* kBestScoreKey = "BestScore";

    // Fills the panel when the match is over (`started` false); does nothing otherwise.
    void GameEnd(bool started);

    void Start() override;
    void Fields(engine::FieldVisitor& v) override;
};
