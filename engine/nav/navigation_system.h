#pragma once
// The crowd: every enabled NavMeshAgent on the current mesh, stepped once per frame in the
// world's update step (scaled time) by DetourCrowd, then written back to the transforms.
//
// DetourCrowd owns its agents' positions, so an object moved from outside is taken out
// of the crowd and put back where it now stands; the same happens to every agent when the
// mesh is rebaked or the crowd has to grow.

#include <cstdint>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/world.h"

class dtCrowd;
struct dtCrowdAgentParams;

namespace engine {

class BakedNavMesh;
class NavMeshAgent;

class NavigationSystem final : public FrameSystem {
  public:
    static NavigationSystem& Get();

    // A frame longer than this (a stall, a breakpoint) is stepped as this long: the
    // crowd's integration overshoots corners and walls on long steps. Seconds.
    static constexpr float kMaxStep = 0.1f;

    void OnUpdate(float deltaTime) override;
    void OnSceneUnloading(Scene&) override;
    std::string_view systemName() const override { return "navigation"; }

    // Forgets every agent (part of engine::ResetEngine, after World::Reset destroyed
    // objects without their hooks). The mesh stays until Navigation::Clear.
    void Reset();

    // Agents placed in the crowd right now.
    int crowdAgentCount() const;
    int capacity() const { return capacity_; }

    // -- shared with the benchmark's bare crowd, so both run the same library work --
    dtCrowd* crowd() const { return crowd_; }
    // The avoidance quality set on every crowd this system makes.
    static void ConfigureCrowd(dtCrowd& crowd);
    static void MakeParams(const NavMeshAgent& agent, float maxSpeed, dtCrowdAgentParams& params);

  private:
    friend class NavMeshAgent;
    friend class Navigation;

    enum class Request : uint8_t { None, Move, Hold, Pin };

    struct Entry {
        Ref<NavMeshAgent> agent;
        int crowdIndex = -1;              // -1: not placed (no mesh near it, or not yet)
        Request request = Request::None;  // the last one given to the crowd
        bool used = false;
        bool remainingKnown = false;   // the end of the path is among the corners
        float remaining = 0;           // along the corners, when known
        Vector3 written{0, 0, 0};      // the object's position after our last write
        Vector3 pinPosition{0, 0, 0};  // where a stopped agent is held
        uint32_t pinPolygon = 0;
    };

    NavigationSystem();
    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    void MeshReplaced(const BakedNavMesh* mesh);

    void MakeCrowd(int capacity);
    void FreeCrowd();
    void Release(Entry& e);
    bool Place(Entry& e, NavMeshAgent& agent);
    void Prepare(Entry& e, NavMeshAgent& agent);
    void Apply(Entry& e, NavMeshAgent& agent, float dt);

    const BakedNavMesh* mesh_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    int usedEntries_ = 0;
    std::vector<Entry> entries_;  // registration order, the order of prepare and apply
};

}  // namespace engine
