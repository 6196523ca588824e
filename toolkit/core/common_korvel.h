#pragma once
// Services the rest of the toolkit and the game reach without holding an instance: the
// cached main camera, shared routine waits, a delayed call in game time, the pointer-over-UI
// test, a clamp, a random point on the navigation mesh, a file search, add-on-demand
// components and the code module that state classes are looked up in.
//
// Everything here runs on the main thread. Caches live as long as the process.
//
// The editor-time asset helpers (finding and creating templates and settings by name) have
// no place in the running game and are not provided. The state table builder ToDictionary
// lives with the state machine (state_machine.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/routine/routine.h"
#include "engine/scene/game_object.h"
#include "engine/tween/tween.h"

namespace engine {
class Camera;
}

namespace Korvel {

enum class SearchOption { TopDirectoryOnly, AllDirectories };

class CommonKorvel {
  public:
    // The main camera, looked up again only once the cached one has been destroyed (a scene
    // reload, say). nullptr when the scene has no main camera.
    static engine::Camera* Camera();

    // One shared wait per exact duration (keyed by the float's bits), never freed:
    //   co_await CommonKorvel::GetWait(0.1f);
    static const engine::WaitForSeconds* GetWait(float time);

    // Runs `callback` once, in the tween update of the first frame at which `duration`
    // seconds of game time have passed; never inside this call. Bound to no object, so it
    // survives scene loads: kill the handle (or all tweens) to cancel it.
    static engine::Tween Invoke(float duration, std::function<void()> callback);

    // Whether the pointer is over a UI element that takes pointer hits. False when the
    // scene has no event system.
    static bool IsOverUi();

    // `x` clamped to [-maxWide / 2, maxWide / 2]; NaN gives maxWide / 2.
    static float MaxWide(float x, float maxWide = 1);

    // A point on the current navigation mesh from the shared random source: three indices
    // in a row starting anywhere in the index list, blended towards the last. Throws
    // std::out_of_range when the mesh has fewer than three indices (no mesh).
    static engine::Vector3 RandomNavMeshPosition();

    // The files under `sourceFolder` whose names match any of the "|"-separated patterns
    // ("*.png|*.jpg"; `*` any run of characters, `?` one), case as the file system has it.
    // One pattern's matches after the other's, each sorted by path; a file matching two
    // patterns is listed twice. Throws std::filesystem::filesystem_error when the folder
    // cannot be read.
    static std::vector<std::string> GetFiles(
        std::string_view sourceFolder, std::string_view filters,
        SearchOption searchOption = SearchOption::AllDirectories);

    // The T on the object that `obj` belongs to, added first when it has none.
    template <class T>
    static T& SetComponent(engine::Component& obj) {
        return FindOrAdd<T>(obj.gameObject());
    }
    template <class T>
    static T& SetComponent(engine::Transform& obj) {
        return FindOrAdd<T>(obj.gameObject());
    }

    // The code module state classes are looked up in: "com.korvel" when it is registered,
    // else the main module, after one line in the engine log saying so (an info line: the
    // log file has it, a terminal only when verbose, and standard output stays the
    // results' and a "--trace -"'s alone). Looked up once per process: every state table of
    // every match asks, and the answer cannot change once the registrations have run.
    static std::string_view LoadCheck();
    // The same for the toolkit's own module, "com.korvel.tools".
    static std::string_view LoadTools();
    // Forgets both answers, so the next calls look (and report) again, as a new process
    // would; for tests that register modules of their own.
    static void ResetModuleLookups();

  private:
    template <class T>
    static T& FindOrAdd(engine::GameObject& object) {
        if (T* existing = object.GetComponent<T>()) return *existing;
        return object.AddComponent<T>();
    }
};

}  // namespace Korvel
