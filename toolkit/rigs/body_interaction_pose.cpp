/*
 * Starts the interactions that bring a character's hands or feet to their targets. RunHands and
 * RunFeet each choose a pair and pass it to Run, which starts the left, the right or both on the
 * interaction system given by the caller. The component keeps no record of what it started.
 */
#include "toolkit/rigs/body_interaction_pose.h"

#include <stdexcept>

#include "engine/rig/interaction.h"
#include "engine/scene/fields.h"
#include "engine/scene/game_object.h"

namespace Korvel {

namespace {

// Gives a reference to a system known to exist, or throws with `what` at the head of the message.
engine::InteractionSystem& Require(engine::InteractionSystem* system, const char* what) {
    if (!system)
        throw std::invalid_argument(std::string(what) + ": the interaction system is missing");
    return *system;
}

}  // namespace

void BodyInteractionSide::Fields(engine::FieldVisitor& v) {
    v("left", left);
    v("leftObj", leftObj);
    v("leftTarget", leftTarget);
    v("leftEffector", leftEffector);
    v("right", right);
    v("rightObj", rightObj);
    v("rightTarget", rightTarget);
    v("rightEffector", rightEffector);
}

bool BodyInteractionPose::Run(const BodyInteractionSide& side, SidePart part,
                              engine::InteractionSystem* system, bool interrupt) {
    switch (part) {
        case SidePart::All: {
            engine::InteractionSystem& s = Require(system, "BodyInteractionPose");
            // Both are asked for, whatever the first one answers.
            const bool left = s.StartInteraction(side.leftEffector, side.leftObj.Get(), interrupt);
            const bool right =
                s.StartInteraction(side.rightEffector, side.rightObj.Get(), interrupt);
            // Joined only now: with the calls inside the &&, a failed left would skip the right. A
            // false result can still leave one side started.
            return left && right;
        }
        case SidePart::Left:
            return Require(system, "BodyInteractionPose")
                .StartInteraction(side.leftEffector, side.leftObj.Get(), interrupt);
        case SidePart::Right:
            return Require(system, "BodyInteractionPose")
                .StartInteraction(side.rightEffector, side.rightObj.Get(), interrupt);
    }
    // A value outside the enum ends here without `system` being looked at.
    return false;
}

bool BodyInteractionPose::RunHands(SidePart part, engine::InteractionSystem* system,
                                   bool interrupt) {
    // StopAll covers the whole system, feet included, so a RunFeet meant to last must come after
    // RunHands. The stop also stands when the starts that follow fail.
    Require(system, "BodyInteractionPose.RunHands").StopAll();
    return Run(handsTarget, part, system, interrupt);
}

bool BodyInteractionPose::RunFeet(SidePart part, engine::InteractionSystem* system,
                                  bool interrupt) {
    return Run(feetTarget, part, system, interrupt);
}

void BodyInteractionPose::Fields(engine::FieldVisitor& v) {
    v("headTarget", headTarget);
    v("handsTarget", handsTarget);
    v("feetTarget", feetTarget);
}

}  // namespace Korvel
