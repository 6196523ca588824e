#pragma once
// State behaviours: script objects attached to states of an animator controller. Every
// animator makes its own instances from the controller's content, one per listing, and
// keeps them as long as it keeps that controller. The hooks do nothing unless overridden.
//
// When they are called, during the animator's update (animator_system.h):
//   OnStateEnter   the frame a state starts playing: the default state on the animator's
//                  first update, a transition's destination when the transition starts
//   OnStateExit    the frame a state stops playing: when the transition away from it ends
//   OnStateUpdate  every update while the state plays (a transition's source and
//                  destination both play during the blend)
//   OnStateMove    after the pose of the frame is written, for every playing state
//   OnStateIK      after that, on layers whose "ikPass" is set
// Each receives the animator, the record of the state concerned and the layer index. A
// hook that throws is logged with the animator's object path and the update goes on.
//
// Types are registered by name, like components, so the controller file can list them:
//   engine::BehaviourRegistry::Register<MyBehaviour>("MyBehaviour");
// and declare their content fields with Fields(FieldVisitor&) (no object references: a
// controller file names no scene objects).

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace engine {

class Animator;
class FieldVisitor;
struct AnimatorStateInfo;

class StateMachineBehaviour {
  public:
    virtual ~StateMachineBehaviour() = default;

    // The registered type name ("SingleStateMachineBehaviour").
    const std::string& name() const { return name_; }

    virtual void Fields(FieldVisitor&) {}

    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateMove(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
    virtual void OnStateIK(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}

  private:
    friend class BehaviourRegistry;
    std::string name_;
};

class BehaviourRegistry {
  public:
    using Factory = std::unique_ptr<StateMachineBehaviour> (*)();

    // Registering a name again replaces its factory.
    template <class T>
    static void Register(std::string_view name) {
        Add(name, [] { return std::unique_ptr<StateMachineBehaviour>(new T()); });
    }
    static bool Has(std::string_view name);
    // A new instance named `name`; nullptr when the name is unknown.
    static std::unique_ptr<StateMachineBehaviour> Create(std::string_view name);
    static std::vector<std::string> Names();

  private:
    static void Add(std::string_view name, Factory factory);
};

}  // namespace engine
