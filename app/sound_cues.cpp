#include "app/sound_cues.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "game/guys/player_body.h"
#include "game/match/game_manager.h"
#include "game/match/player_controller.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/hud/ui_timer_count_view.h"
#include "toolkit/hud/ui_timer_view.h"

namespace app {

namespace {

bool Standing(PlayerStateType s) {
    return s == PlayerStateType::Idle || s == PlayerStateType::RushAt || s == PlayerStateType::Drag;
}

// The seconds a countdown's text shows: "7", or "01:07" for the level timer.
int ShownSeconds(const std::string& text) {
    int total = 0, part = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            part = part * 10 + (c - '0');
        } else if (c == ':') {
            total = (total + part) * 60;
            part = 0;
        }
    }
    return total + part;
}

}  // namespace

Voicing Voice(const CueEvent& e, const Ears& ears) {
    Voicing v;
    switch (e.cue) {
        case Cue::Rush:
            v = {Effect::Whoosh, 0.55f};
            break;
        case Cue::KnockDown:
            v = {Effect::Thud, 0.9f};
            break;
        case Cue::PickUp:
            v = {Effect::Blip, 0.5f};
            break;
        case Cue::Delivery:
            v = {Effect::Chime, 0.8f};
            break;
        case Cue::Countdown:
            // Each second a high tick, and the player back with the pick-up's rising notes.
            return e.seconds > 0 ? Voicing{Effect::Tick, 0.5f, 0, 1.5f}
                                 : Voicing{Effect::Blip, 0.5f, 0, 1.25f};
        case Cue::ClockTick:
            // The last three seconds press harder.
            return e.seconds <= 3 ? Voicing{Effect::Tick, 0.65f, 0, 1.25f}
                                  : Voicing{Effect::Tick, 0.4f, 0, 1};
        case Cue::MatchEnd:
            return {Effect::Fanfare, 0.7f};
        case Cue::MatchStart:
            return {};
    }
    // A guy's moment, heard from where it happened; the rivals' brawl is the background of
    // the player's own.
    if (!e.own) v.gain *= 0.5f;
    const engine::Vector3 away = e.position - ears.position;
    const float distance = glm::length(away);
    if (distance > 1e-3f) {
        v.gain *= std::clamp(ears.near / distance, 1.0f / 3.0f, 1.0f);
        // Not hard to one side: a sound in one ear only is tiring.
        v.pan = std::clamp(glm::dot(away / distance, ears.right) * 1.5f, -1.0f, 1.0f) * 0.8f;
    }
    return v;
}

SoundCues::SoundCues(CueSink& sink) : sink_(sink) {
    Korvel::EventManager::GameType.Add(this, &SoundCues::GameType);
}

SoundCues::~SoundCues() {
    // Not an engine object: the hub cannot tell when this one is gone.
    Korvel::EventManager::GameType.Remove(this, &SoundCues::GameType);
}

void SoundCues::GameType(bool running) {
    matchChanges_.push_back(running);
}

void SoundCues::Frame() {
    for (const bool running : matchChanges_) {
        running_ = running;
        Tell(running ? Cue::MatchStart : Cue::MatchEnd, nullptr);
    }
    matchChanges_.clear();
    // instance, never Instance(): that would make a manager where the scene has none.
    const GameManager* manager = GameManager::instance.Get();
    Guys(running_ && manager);
    See(level_, manager ? manager->timerView.Get() : nullptr, Cue::ClockTick, true);
    See(rebirth_, manager ? manager->countView.Get() : nullptr, Cue::Countdown, false);
}

void SoundCues::Guys(bool running) {
    // The roster lists the guys alive; a delivered one leaves it, so the guys once seen are
    // kept here until their objects go.
    for (const engine::Ref<PlayerBody>& listed : PlayerController::Players) {
        PlayerBody* body = listed.Get();
        if (!body) continue;
        const bool known = std::any_of(guys_.begin(), guys_.end(),
                                       [body](const Guy& g) { return g.body.Get() == body; });
        if (!known) guys_.push_back({listed, body->CurrentState()});
    }
    for (Guy& guy : guys_) {
        PlayerBody* body = guy.body.Get();
        if (!body) continue;
        const PlayerStateType now = body->CurrentState();
        if (now == guy.state) continue;
        const PlayerStateType from = guy.state;
        guy.state = now;
        if (running) Changed(*body, from, now);
    }
    std::erase_if(guys_, [](const Guy& g) { return !g.body; });
}

void SoundCues::Changed(PlayerBody& body, PlayerStateType from, PlayerStateType to) {
    switch (to) {
        case PlayerStateType::RushAt:
            Tell(Cue::Rush, &body);
            break;
        case PlayerStateType::Faint:
        case PlayerStateType::Drop:
            // A carried guy let go of falls back to Faint: it was down already.
            if (Standing(from)) Tell(Cue::KnockDown, &body);
            break;
        case PlayerStateType::Drag:
            Tell(Cue::PickUp, &body);
            break;
        case PlayerStateType::Dead: {
            // Heard at the carrier, who scored: the hole is where it stands.
            const PlayerBody* carrier = body.drager.Get();
            Tell(Cue::Delivery, carrier ? carrier : &body);
            break;
        }
        default:
            break;
    }
}

void SoundCues::See(Clock& clock, const Korvel::UITimerView* view, Cue cue, bool lastSecondsOnly) {
    const engine::Text* text = view ? view->text.Get() : nullptr;
    if (!text || !view->timeStart || !view->gameObject().activeInHierarchy()) {
        clock.running = false;
        return;
    }
    const bool fresh = !clock.running || text->text() != clock.shown;
    clock.running = true;
    if (!fresh) return;
    clock.shown = text->text();
    // The level timer's text pulses on a change in its last seconds; the tick goes with it.
    if (lastSecondsOnly && view->timeHas > view->lastSecond) return;
    Tell(cue, nullptr, ShownSeconds(clock.shown));
}

void SoundCues::Tell(Cue cue, const PlayerBody* guy, int seconds) {
    CueEvent e;
    e.cue = cue;
    e.guy = guy;
    e.seconds = seconds;
    if (guy) {
        e.position = guy->transform().position();
        e.own = !guy->NPC;
    }
    sink_.Heard(e);
}

}  // namespace app
