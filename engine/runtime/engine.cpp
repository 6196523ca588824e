#include "engine/runtime/engine.h"

#include "engine/anim/animator_system.h"
#include "engine/core/dispatcher.h"
#include "engine/core/random.h"
#include "engine/core/system_timer.h"
#include "engine/core/time.h"
#include "engine/graph/graph_types.h"
#include "engine/graph/scene_variables.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/nav/navigation.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_system.h"
#include "engine/render/virtual_camera.h"
#include "engine/rig/rig_system.h"
#include "engine/routine/routine.h"
#include "engine/scene/frame_profile.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_system.h"

namespace engine {

std::span<FrameSystem* const> EngineSystems() {
    // One line a system, with the steps it takes part in.
    static FrameSystem* const systems[] = {
        &PhysicsSystem::Get(),        // fixed: the step, then its contacts; late: transforms in
        &NavigationSystem::Get(),     // update: the crowd; scene unload: the mesh goes
        &SceneVariablesSystem(),      // scene unload: the variables go with their scene
        &AnimatorSystem::Get(),       // update: this frame's pose
        &RigSystem::Get(),            // input: IK undone; late: interactions, IK, puppets
        &InputSystem::Get(),          // input: events, then the joysticks; fixed: presses seen
        &VirtualCameraSystem::Get(),  // late: after the rig, so it sees this frame's pose
        &RenderSystem::Get(),         // render: the main camera's view, once the rig placed it,
                                      // and the UI over it
        &UiSystem::Get(),             // update: pointer events; late: the canvases' layout
    };
    return systems;
}

void StartEngine() {
    for (FrameSystem* system : EngineSystems()) World::Get().AddSystem(system);
}

void ResetEngine() {
    World& world = World::Get();
    const std::span<FrameSystem* const> engineSystems = EngineSystems();
    // World::Reset runs no OnDestroy, so a system that a component added would stay in the
    // frame, pointing at nothing.
    while (!world.systems().empty()) world.RemoveSystem(world.systems().back());
    for (FrameSystem* system : engineSystems) world.AddSystem(system);
    // Real-time delays first, so that none posts work after the queue is emptied.
    SystemTimer::Shutdown();
    world.Reset();
    RoutineScheduler::Get().Clear();
    TweenService::Get().Reset();
    MainThreadDispatcher::Clear();
    Time::Reset();
    Random::InitState(0);
    FrameProfile::Enable(false);
    FrameProfile::Get().Reset();
    // The systems still list the components the world took without their hooks.
    PhysicsSystem::Get().Reset();
    Navigation::Clear();
    NavigationSystem::Get().Reset();
    graph::SceneVariables::Clear();
    AnimatorSystem::Get().Reset();
    RigSystem::Get().Reset();
    Input::Reset();
    InputSystem::Get().Reset();
    VirtualCameraSystem::Get().Reset();
    RenderSystem::Get().Reset();
    UiSystem::Get().Reset();
}

}  // namespace engine
