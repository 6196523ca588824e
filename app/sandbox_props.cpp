#include "app/sandbox_props.h"

#include <fmt/format.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/enum_names.h"
#include "engine/path/path_creator.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_texture.h"
#include "engine/scene/asset.h"
#include "engine/scene/world.h"
#include "toolkit/core/dict_pool.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/paths/path_new_follower.h"
#include "toolkit/props/floating_stuff.h"
#include "toolkit/props/magnifying_glass.h"
#include "toolkit/props/rotate_self.h"

namespace app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kCountdown = 10;  // seconds on the clock that winds the spinner

// The one scene of the sandbox, as its pieces are found in it.
struct PropsScene {
    Korvel::DictPool* pool = nullptr;
    engine::PathCreator* rail = nullptr;
    Korvel::RotateSelf* spinner = nullptr;
    Korvel::FloatingStuff* coin = nullptr;
    engine::GameObject* lamp = nullptr;
    engine::Rigidbody* ball = nullptr;
    MagnifyingGlass* magnifier = nullptr;
};

template <class T>
T* Find(engine::World& world, const char* object) {
    engine::GameObject* o = world.Find(object);
    return o ? o->GetComponent<T>() : nullptr;
}

engine::GameObject* FindInactive(engine::World& world, const char* object) {
    for (engine::GameObject* o : world.activeScene().GetRootGameObjects())
        if (o->name() == object) return o;
    return nullptr;
}

}  // namespace

// A ride from the pool over the finish line to the end of a Stop rail, the rail bent under
// it on the way, then the same rider reused on a Reverse ride; a spinner wound up and down
// by a countdown; a pickup bobbing; a lamp lit while a rider is in the tunnel; a ball that
// drifts away and is put back by its guard; a magnifier's picture of the spinner (drawn only
// when a window's renderer runs).
int PropsSandbox(float seconds, std::ostream& out, const SandboxFrames& shown) {
    engine::World& world = engine::World::Get();
    PropsScene s;
    engine::Template* riderFile = nullptr;
    try {
        engine::LoadSceneContent("scenes/sandbox_props");
        riderFile = &engine::Assets::Load<engine::Template>("templates/props/rider");
    } catch (const engine::ContentError& e) {
        out << "The props sandbox cannot load its scene: " << e.what() << "\n";
        return 1;
    }
    s.pool = Find<Korvel::DictPool>(world, "DictPool");
    s.rail = Find<engine::PathCreator>(world, "Rail");
    s.spinner = Find<Korvel::RotateSelf>(world, "Spinner");
    s.coin = Find<Korvel::FloatingStuff>(world, "Coin");
    s.lamp = FindInactive(world, "TunnelLamp");
    s.ball = Find<engine::Rigidbody>(world, "Ball");
    s.magnifier = Find<MagnifyingGlass>(world, "Magnifier");
    if (!s.pool || !s.rail || !s.spinner || !s.coin || !s.lamp || !s.ball || !s.magnifier) {
        out << "The props sandbox's scene lacks one of its pieces\n";
        return 1;
    }

    // Riders come from the pool already on the rail, as a level's template would carry it,
    // so that a new one hears the rail change.
    engine::PathCreator* rail = s.rail;
    const std::unique_ptr<engine::Template> rider = engine::Template::FromBuilder(
        "Rider", [riderFile, rail](engine::Transform* parent) -> engine::GameObject& {
            engine::GameObject& o = engine::Instantiate(*riderFile, parent);
            o.GetComponent<PathNewFollower>()->pathComponent = rail;
            return o;
        });

    float t = 0;
    const auto say = [&](const std::string& what) {
        out << fmt::format("[{:5.2f}] {}\n", t, what);
    };
    engine::GameObject& ear = world.CreateObject("Sandbox");
    Korvel::EventManager::GameWinOrFail.Add(
        &ear, [&](bool won) { say(fmt::format("finish line: GameWinOrFail({})", won)); });

    say(fmt::format("rail of {} anchors, {:.2f} units long", s.rail->anchors.size(),
                    s.rail->path().length()));
    s.ball->velocity({1.5f, 0, 0});

    PathNewFollower* riding = nullptr;
    bool wasActive = false, lampWasOn = false, bent = false, reused = false;
    float lastBallX = s.ball->transform().position().x;
    int lastSecond = -1;

    out << "    t  spinner  coin y   rider x      z  travelled   ball x\n";
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int frame = 0; frame <= frames; ++frame) {
        t = frame * kFrame;
        // The countdown's tick: whole seconds left, once a second.
        if (const int second = static_cast<int>(t); second != lastSecond && second <= kCountdown) {
            lastSecond = second;
            const bool running = s.spinner->running;
            s.spinner->TimeUpdate(kCountdown - second);
            if (s.spinner->running != running)
                say(fmt::format("spinner {} ({} s left)",
                                s.spinner->running ? "winds up" : "winds down",
                                kCountdown - second));
        }
        // Its first frame has made the texture; a window's renderer draws into it from then on.
        if (frame == 1 && s.magnifier->renderTexture && s.magnifier->image)
            say(fmt::format(
                "magnifier: a flat camera {} units each way, into a {} x {} picture "
                "shown by \"{}\"",
                s.magnifier->size, s.magnifier->renderTexture->width(),
                s.magnifier->renderTexture->height(), s.magnifier->image->gameObject().name()));
        if (frame == 30) {  // half a second in
            riding = s.pool->Create(rider.get()).GetComponent<PathNewFollower>();
            riding->run = true;
            say(fmt::format("rider from the pool, {} at {} units a second",
                            engine::EnumName(riding->endOfPathInstruction), riding->speed));
        }
        if (!bent && riding && riding->distanceTravelled > 8) {
            bent = true;
            const float before = riding->distanceTravelled;
            // The third anchor moves out: the rider carries on from the nearest point.
            s.rail->anchors[2] = {2, 0.5f, -2.5f};
            s.rail->TriggerPathUpdate();
            say(
                fmt::format("rail bent under the rider: {:.2f} along becomes {:.2f} along "
                            "(now {:.2f} long)",
                            before, riding->distanceTravelled, s.rail->path().length()));
        }
        if (riding) {
            const bool active = riding->gameObject().activeSelf();
            if (wasActive && !active) {
                say("rider at the end of its Stop rail, back in the pool");
                if (!reused) {
                    reused = true;
                    engine::GameObject& again = s.pool->Create(rider.get());
                    PathNewFollower* next = again.GetComponent<PathNewFollower>();
                    say(fmt::format("the pool hands out {} rider again: Reverse at 6",
                                    next == riding ? "the same" : "another"));
                    riding = next;
                    riding->pathComponent = s.rail;
                    riding->endOfPathInstruction = engine::EndOfPathInstruction::Reverse;
                    riding->speed = 6;
                    riding->run = true;
                }
            }
            wasActive = riding->gameObject().activeSelf();
        }
        if (const bool on = s.lamp->activeSelf(); on != lampWasOn) {
            lampWasOn = on;
            say(on ? "tunnel lamp on: a rider is inside" : "tunnel lamp off");
        }
        const float ballX = s.ball->transform().position().x;
        if (ballX < lastBallX - 1)
            say(fmt::format("ball strayed to x {:.2f}, put back", lastBallX));
        lastBallX = ballX;

        if (frame % 30 == 0) {
            const engine::Vector3 r = riding && riding->gameObject().activeSelf()
                                          ? riding->transform().position()
                                          : engine::Vector3(NAN);
            out << fmt::format("{:5.2f}  {:7.2f}  {:6.3f}  {:7.2f} {:6.2f}  {:9.2f}  {:7.2f}\n", t,
                               s.spinner->speed, s.coin->transform().localPosition().y, r.x, r.z,
                               riding ? riding->distanceTravelled : 0.0f, ballX);
        }
        world.Frame(kFrame);
        if (!shown.Shown()) break;
    }
    return 0;
}

}  // namespace app
