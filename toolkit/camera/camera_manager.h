#pragma once
// The scene's camera rig: an empty object that glides after the player's guy every frame,
// after all updates, and that a virtual camera follows and looks at. A temporary target
// (another guy to watch while the player waits to be reborn) takes precedence while set;
// a second guy, when set in the scene, puts the rig midway between the two. ZoomIn
// narrows the view for a moment, and a HUD toggle switches the following on and off.
//
// The glide covers `smooth` × the frame's time of the remaining distance each frame,
// clamped to [0, 1]: at 60 frames a second with the default 30 that is half, and at 30 a
// second or slower it snaps onto the goal. Without Player the rig stays where it is, even
// with a temporary target; a target switched off is followed at its last position, and a
// destroyed one counts as unset.

#include "engine/core/handle.h"
#include "engine/tween/tween.h"
#include "toolkit/core/singleton.h"

namespace engine {
class Toggle;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace Korvel {

class CameraManager : public Singleton<CameraManager> {
  public:
    static constexpr float kZoomNarrowing = 10;  ///< degrees ZoomIn takes off defaultV

    // -- set in the editor --
    float smooth = 30;  ///< share of the gap closed per second [Limit: >= 0]
    engine::Ref<engine::VirtualCamera> myCamera;  ///< follows and looks at this rig; required
    bool isBlinkChangePlayer = false;  ///< a new Player or Temporary puts the rig on it at once
    bool isFollowPlayer = true;        ///< whether the rig moves at all
    engine::Ref<engine::Toggle> isFollowPlayerToggle;  ///< shows and sets isFollowPlayer; required
    float defaultV = 0;  ///< degrees, the camera's normal field of view, taken on the first frame
    engine::Ref<engine::Transform> player2;  ///< a second guy to keep in view, usually none

    engine::Transform* Player() const { return player.Get(); }
    void Player(engine::Transform* value);
    engine::Transform* Temporary() const { return temporary.Get(); }
    void Temporary(engine::Transform* value);

    // Counts the field of view from where it is to defaultV - 10 over time × 0.5 s, holds
    // it `delay` s, and counts back to defaultV over time × 0.5 s. A new call cancels the
    // running one wherever it is, its return included, so rapid calls keep the view narrow
    // and never go below defaultV - 10.
    void ZoomIn(float time, float delay);

    void Start() override;
    void LateUpdate() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    // The toggle's handler.
    void ChangeMove(bool move);
    void UpdateV(float x);
    engine::VirtualCamera& Lens() const;
    void CaptureDefault();
    void PutOn(engine::Transform* target);

    engine::Ref<engine::Transform> player;
    engine::Ref<engine::Transform> temporary;
    engine::Tween cache;  // the zoom leg that runs, or its delayed return
    bool defaultCaptured_ = false;
};

}  // namespace Korvel
