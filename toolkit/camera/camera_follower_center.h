#pragma once
// A camera rig that keeps a group in view: an empty object that glides, after all updates,
// towards the midpoint between the group's centre object and the player, and that a virtual
// camera follows and looks at. A HUD toggle lets the player have the rig on them alone;
// that choice is stored under "cameraOnlyPlayer" and survives restarts. A second toggle
// stops and starts the glide. Placed and wired in a scene: no code of the game reaches it.
//
// The goal: the centre while there is no player; the player alone in only-player mode;
// else midway between the two; a temporary target replaces whichever it is. Without a
// centre the rig stays where it is, whatever else is set. The glide is CameraManager's:
// smooth × the frame's time of the remaining distance each frame, clamped to [0, 1].
//
// Only-player at start: a true set in the scene wins over a stored 0 and is not stored
// itself; from then on every change through the toggle or OnlyPlayer is. CacheOnlyPlayer
// switches for this run alone, leaving the stored choice and the toggle as they are.

#include <string_view>

#include "engine/core/handle.h"
#include "toolkit/core/singleton.h"

namespace engine {
class Toggle;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace Korvel {

class CameraFollowerCenter : public Singleton<CameraFollowerCenter> {
  public:
    // 1 for only-player, 0 otherwise; absent counts as 0.
    static constexpr std::string_view kOnlyPlayerKey = "cameraOnlyPlayer";

    // -- set in the editor --
    float smooth = 30;  ///< share of the gap closed per second [Limit: >= 0]
    engine::Ref<engine::VirtualCamera> myCamera;  ///< follows and looks at this rig; required
    bool start = true;                            ///< whether the rig moves
    engine::Ref<engine::Transform> center;        ///< the group's centre; none holds the rig
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::Transform> temporary;  ///< replaces the goal while set
    engine::Ref<engine::Toggle> toggle;        ///< shows and sets OnlyPlayer; required
    engine::Ref<engine::Toggle> moveToggle;    ///< shows and sets start; required

    bool OnlyPlayer() const { return onlyPlayer; }
    // Stored, and shown on the toggle.
    void OnlyPlayer(bool value) { ChangeOnly(value); }

    // Only-player until the next start, for a button or event wired in the scene.
    void CacheOnlyPlayer();

    // Reads the stored choice, shows both toggles and hears them, and hands the rig to the
    // camera. A missing toggle or camera is reported once the rest is done.
    void Start() override;
    void LateUpdate() override;
    void Fields(engine::FieldVisitor& v) override;

  private:
    void ChangeOnly(bool value);
    // The toggles' handlers.
    void ChangeValue(bool value);
    void ChangeMove(bool value);
    void SetCenter();

    bool onlyPlayer = false;  // a field of the scene file too: a true there wins at start
};

}  // namespace Korvel
