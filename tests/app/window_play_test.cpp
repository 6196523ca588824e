// The game in a window, on a machine without a display: SDL's offscreen driver with Mesa's
// llvmpipe behind it draws real frames that nobody sees. What is checked is what a player
// sees and does: an autoplayed seed plays its headless match to the byte, the screenshots
// show the arena the level describes, and once a key or a gamepad's button has left the
// start page the player's guy goes where a drag, a key or a gamepad's stick points. Every
// event is a real one in SDL's queue, taken by the window as a person's would be. Where no
// GL context can be made at all, the tests skip and say why.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/headless.h"
#include "app/registration.h"
#include "app/window/window_run.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "game/guys/player_body.h"
#include "game/guys/score_hole.h"
#include "game/match/game_reset.h"
#include "game/match/player_controller.h"
#include "tests/app/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace window_test;
namespace fs = std::filesystem;
using engine::Vector2;
using engine::Vector3;

// ---------------------------------------------------------------- pictures

// The player's guy is a saturated blue, the rivals a saturated red, the debug overlay's
// walkable ground a bright green; the pale blue sky must count as none of them.
bool Blue(const Rgb& c) {
    return c.b > 110 && c.b > c.r + 70 && c.b > c.g + 50;
}
bool Red(const Rgb& c) {
    return c.r > 110 && c.r > c.g + 60 && c.r > c.b + 60;
}
bool Green(const Rgb& c) {
    return c.g > 150 && c.g > c.r + 60 && c.g > c.b + 50;
}
bool Dark(const Rgb& c) {
    return c.luminance() < 40;
}
// A material's colour as drawn: the sun and the shadows make it brighter or darker, but
// each channel stays about the same multiple of the colour picked.
bool LitAs(const Rgb& c, const engine::Color& picked) {
    const float r = picked.r * 255, g = picked.g * 255, b = picked.b * 255;
    const float k = static_cast<float>(c.r + c.g + c.b) / (r + g + b);
    if (k < 0.35f || k > 1.3f) return false;
    const float tolerance = 6 + 6 * k;
    return std::abs(c.r - k * r) < tolerance && std::abs(c.g - k * g) < tolerance &&
           std::abs(c.b - k * b) < tolerance;
}

struct Count {
    int hits = 0, total = 0;
    float fraction() const { return total ? static_cast<float>(hits) / total : 0; }
};

// Of these points, those inside the picture, and of those the ones of a class.
Count Classify(const engine::Bitmap& image, const std::vector<Vector2>& points,
               const std::function<bool(const Rgb&)>& is) {
    Count n;
    for (const Vector2& p : points) {
        if (!Inside(image, p)) continue;
        ++n.total;
        n.hits += is(Pixel(image, p)) ? 1 : 0;
    }
    return n;
}

std::vector<Vector2> Box(const Vector2& centre, int halfWidth, int halfHeight) {
    std::vector<Vector2> points;
    for (int y = -halfHeight; y <= halfHeight; ++y)
        for (int x = -halfWidth; x <= halfWidth; ++x)
            points.emplace_back(std::floor(centre.x) + x, std::floor(centre.y) + y);
    return points;
}

// Pixels of two pictures of one size that differ by more than a shade in some channel.
int Differing(const engine::Bitmap& a, const engine::Bitmap& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > 24) {
                ++n;
                break;
            }
    return n;
}

// ---------------------------------------------------------------- what a frame showed

// Where the guys and the holes were on the frame a screenshot took, and the floor about
// them, in the picture's pixels (top-left origin) by the renderer's own projection.
struct SeenGuy {
    std::string name;
    bool npc = false;
    Vector2 feet, chest;
    int halfWidth = 0, halfHeight = 0;  // of a box about the chest that holds the body
    std::vector<Vector2> floorAround;   // a ring on the floor about its feet
};
struct SeenHole {
    std::string name;
    std::vector<Vector2> pit;          // well inside its square
    std::vector<Vector2> floorAround;  // a ring on the floor beyond its rim
};
struct Seen {
    engine::Bitmap picture;
    std::vector<SeenGuy> guys;
    std::vector<SeenHole> holes;
    std::optional<engine::Color> floor, walls, blocks;
};

std::optional<Vector2> Project(const Vector3& world) {
    const engine::Renderer* renderer = engine::RenderSystem::Get().renderer();
    if (!renderer) return std::nullopt;
    const std::optional<Vector2> p = renderer->WorldToScreen(world);
    if (!p) return std::nullopt;
    return Vector2(p->x, renderer->viewportSize().y - 1 - p->y);
}

std::vector<Vector2> Ring(const Vector3& centre, std::initializer_list<float> radii) {
    std::vector<Vector2> points;
    for (float r : radii)
        for (int degrees = 0; degrees < 360; degrees += 20) {
            const float a = static_cast<float>(degrees) * 3.14159265f / 180;
            if (auto p = Project(centre + Vector3(r * std::cos(a), 0, r * std::sin(a))))
                points.push_back(*p);
        }
    return points;
}

// The colour of a part of the level ("Floor", "Walls"), as its content gives it: the first
// mesh renderer on or under the part's object in the map.
std::optional<engine::Color> LevelColour(std::string_view part) {
    engine::GameObject* map = engine::World::Get().Find("Map");
    if (!map) return std::nullopt;
    for (engine::MeshRenderer* mesh : map->GetComponentsInChildren<engine::MeshRenderer>())
        for (const engine::Transform* t = &mesh->transform(); t; t = t->parent())
            if (t->gameObject().name() == part) return mesh->material.color;
    return std::nullopt;
}

// The world as the frame just drawn showed it.
Seen Observe() {
    Seen seen;
    seen.floor = LevelColour("Floor");
    seen.walls = LevelColour("Walls");
    seen.blocks = LevelColour("Blocks");
    engine::World& world = engine::World::Get();
    for (PlayerBody* body : world.FindObjectsByType<PlayerBody>(false)) {
        const Vector3 at = body->transform().position();
        SeenGuy guy;
        guy.name = body->gameObject().name();
        guy.npc = body->NPC;
        const auto feet = Project(at), head = Project(at + Vector3(0, 1.8f, 0));
        if (!feet || !head) continue;
        guy.feet = *feet;
        guy.chest = (*feet + *head) * 0.5f;
        guy.halfHeight = static_cast<int>(std::abs(feet->y - head->y) / 2);
        guy.halfWidth = guy.halfHeight / 2;
        guy.floorAround = Ring(at, {0.6f, 0.8f, 1.0f});
        seen.guys.push_back(std::move(guy));
    }
    for (ScoreHole* score : world.FindObjectsByType<ScoreHole>(false)) {
        const Vector3 at = score->transform().position();
        SeenHole hole;
        hole.name = score->gameObject().name();
        for (float x : {-0.8f, 0.f, 0.8f})
            for (float z : {-0.8f, 0.f, 0.8f})
                if (auto p = Project(at + Vector3(x, 0, z))) hole.pit.push_back(*p);
        hole.floorAround = Ring(at, {1.6f});
        seen.holes.push_back(std::move(hole));
    }
    return seen;
}

bool AllInside(const engine::Bitmap& image, const std::vector<Vector2>& points) {
    return !points.empty() && std::all_of(points.begin(), points.end(),
                                          [&](const Vector2& p) { return Inside(image, p); });
}

// ---------------------------------------------------------------- events

// A finger of a touch screen, at a point of the window's unit square.
void PushFinger(Uint32 type, const Vector2& at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 1;
    e.tfinger.x = at.x;
    e.tfinger.y = at.y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

// A gamepad with every standard axis and button, attached while it lives. SDL drives it as
// a real one: its changes come out of SDL's queue as controller events.
class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Knock Test Pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
        if (!joystick_) error_ = SDL_GetError();
    }
    ~VirtualPad() {
        if (!joystick_) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick_);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return joystick_ != nullptr; }
    const std::string& error() const { return error_; }
    // SDL's values: +Y is the stick pulled towards the player.
    void Stick(Sint16 x, Sint16 y) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x);
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, y);
    }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    std::string error_;
};

// ---------------------------------------------------------------- a person's play

// One push of the stick by one device: `hold` is called on the frame it starts (step 0)
// and on each frame after while it is held, `release` once at the end.
struct Move {
    std::string what;
    Vector2 stick;  // what it asks for: +X right, +Y up the screen
    std::function<void(int step)> hold;
    std::function<void()> release;
};

// How a move went: the guy's position before and after, the camera's heading on the
// ground when it began.
struct Moved {
    Vector3 from, to, right, forward;
    int attempts = 0;
    bool done = false;
};

// Plays the scene's flow from onFrame as a person would: presses the start page's button
// with `pressStart`, waits for the match, then makes each move while the player's guy
// stands free. A rival may knock the guy down in the middle of one: that attempt does not
// count and the move is made again once the guy is back on its feet.
class Person {
  public:
    static constexpr int kStartPressAt = 20;  // frames after the window opened
    static constexpr int kStartWait = 60;     // frames after the press the match may take
    static constexpr int kSettle = 20;        // frames standing free before a move
    static constexpr int kHold = 30;          // frames a move is held
    static constexpr int kAttempts = 4;
    static constexpr int kLastFrame = 3000;  // a run that gets stuck ends here

    Person(std::function<void(int step)> pressStart, std::vector<Move> moves)
        : pressStart_(std::move(pressStart)), moves_(std::move(moves)), moved_(moves_.size()) {}

    bool Frame(int frame) {
        if (frame >= kLastFrame) return false;
        if (startedAt_ < 0) {
            if (GuyGameRunning()) {
                startedAt_ = frame;
                return true;
            }
            if (frame >= kStartPressAt) pressStart_(frame - kStartPressAt);
            return frame < kStartPressAt + kStartWait;
        }
        if (next_ >= moves_.size()) return false;
        const PlayerBody* guy = PlayerController::Player.Get();
        const bool free = guy && guy->CurrentState() == PlayerStateType::Idle;
        Move& move = moves_[next_];
        Moved& moved = moved_[next_];
        if (step_ < 0) {  // waiting for the guy to stand free long enough
            standing_ = free ? standing_ + 1 : 0;
            if (standing_ < kSettle) return true;
            ++moved.attempts;
            moved.from = guy->transform().position();
            if (const engine::Camera* camera = engine::Camera::main()) {
                moved.right = Flat(camera->transform().right());
                moved.forward = Flat(camera->transform().forward());
            }
            step_ = 0;
        }
        if (!free) {  // knocked down: try again when it stands
            move.release();
            Restart(moved.attempts >= kAttempts);
            return true;
        }
        if (step_ == kHold) {
            moved.to = guy->transform().position();
            moved.done = true;
            move.release();
            Restart(true);
            return true;
        }
        move.hold(step_++);
        return true;
    }

    // The frame the match started on, or -1.
    int startedAt() const { return startedAt_; }
    const std::vector<Move>& moves() const { return moves_; }
    const std::vector<Moved>& moved() const { return moved_; }

  private:
    static Vector3 Flat(const Vector3& v) {
        const Vector3 flat(v.x, 0, v.z);
        const float length = std::sqrt(flat.x * flat.x + flat.z * flat.z);
        return length > 0 ? flat * (1 / length) : flat;
    }
    void Restart(bool nextMove) {
        if (nextMove) ++next_;
        step_ = -1;
        standing_ = 0;
    }

    std::function<void(int)> pressStart_;
    std::vector<Move> moves_;
    std::vector<Moved> moved_;
    int startedAt_ = -1;
    size_t next_ = 0;
    int step_ = -1;
    int standing_ = 0;
};

float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Each move took the guy the way its stick points on the screen: along the camera's right
// for a push right, along its heading for a push up, and not much sideways of that.
void ExpectEachMoveFollowedItsStick(const Person& person) {
    for (size_t i = 0; i < person.moves().size(); ++i) {
        const Move& move = person.moves()[i];
        const Moved& moved = person.moved()[i];
        SCOPED_TRACE(move.what);
        if (!moved.done) {
            ADD_FAILURE() << "the guy never stayed on its feet through the move, in "
                          << moved.attempts << " attempts";
            continue;
        }
        const Vector3 want = moved.right * move.stick.x + moved.forward * move.stick.y;
        Vector3 went = moved.to - moved.from;
        went.y = 0;
        const float along = Dot(went, want);
        const Vector3 aside = went - want * along;
        const float sideways = std::sqrt(Dot(aside, aside));
        // Half a second at 2.7 m/s, less the start.
        EXPECT_GT(along, 0.6f) << "went (" << went.x << ", " << went.z << ") for a stick to ("
                               << want.x << ", " << want.z << ")";
        EXPECT_LT(sideways, 0.35f * std::max(along, 0.f))
            << "went (" << went.x << ", " << went.z << ") for a stick to (" << want.x << ", "
            << want.z << ")";
    }
}

// ---------------------------------------------------------------- the fixture

class WindowPlayTest : public WindowTest {
  protected:
    // Runs until every screenshot of `o` is saved, observing the world at the frame each
    // was taken (the frame its file appears after); `each` sees every frame first.
    std::vector<Seen> Shoot(app::WindowRunOptions o,
                            const std::function<void(int frame)>& each = {}) {
        std::vector<Seen> shots;
        o.onFrame = [&](int frame) {
            if (each) each(frame);
            while (shots.size() < o.screenshotAt.size() &&
                   fs::exists(Shot(o.screenshotAt[shots.size()]))) {
                Seen seen = Observe();
                seen.picture = LoadPng(Shot(o.screenshotAt[shots.size()]));
                shots.push_back(std::move(seen));
            }
            return shots.size() < o.screenshotAt.size();
        };
        status = Play(o);
        return shots;
    }
};

// ---------------------------------------------------------------- the trace

TEST_F(WindowPlayTest, AnAutoplayedSeedInAWindowWritesItsHeadlessTraceByteForByte) {
    // Seed 9's ten seconds have knock-downs, scores and deliveries in them.
    constexpr uint64_t kSeed = 9;
    constexpr float kSeconds = 10;
    std::ostringstream headless;
    app::HeadlessOptions run;
    run.seed = kSeed;
    run.matchSeconds = kSeconds;
    run.trace = &headless;
    const app::HeadlessResult played = app::RunHeadless(run);
    ASSERT_EQ(played.status, 0) << played.error;
    ResetGame();

    std::ostringstream windowed;
    app::WindowRunOptions o = Autoplay(kSeed);
    o.matchSeconds = kSeconds;
    o.trace = &windowed;
    // Half-way, the debug overlay: it reads the whole world every frame and must change
    // none of it.
    const int debugAt = static_cast<int>(played.frames / 2);
    int frames = 0;
    o.onFrame = [&](int frame) {
        frames = frame;
        if (frame == debugAt) PushKey(SDL_KEYDOWN, SDL_SCANCODE_F3);
        if (frame == debugAt + 1) PushKey(SDL_KEYUP, SDL_SCANCODE_F3);
        return true;
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;

    for (const char* event : {"score", "deliver", "end"})
        ASSERT_NE(headless.str().find(std::string("\"event\":\"") + event + "\""),
                  std::string::npos)
            << "no " << event << " in the match";
    EXPECT_EQ(frames, static_cast<int>(played.frames)) << "every frame played was presented";
    EXPECT_TRUE(windowed.str() == headless.str())
        << "first difference: "
        << FirstDifference(headless.str(), windowed.str(), "headless", "window");
}

// ---------------------------------------------------------------- the pictures

// Half a second in, the arena under the start page: every guy at its birth place, still.
// The page's title and button, which stand over the arena, are switched off: these
// pictures are about the arena.
class StartPageShot : public WindowPlayTest {
  protected:
    void SetUp() override {
        WindowPlayTest::SetUp();
        app::WindowRunOptions o = Autoplay(7);
        o.screenshotAt = {0.5};
        std::vector<Seen> shots = Shoot(o, [](int) {
            engine::GameObject* ui = engine::World::Get().Find("UIMapNew");
            if (auto* canvas = ui ? ui->GetComponent<engine::Canvas>() : nullptr)
                canvas->enabled(false);
        });
        SKIP_WITHOUT_A_WINDOW(status);
        ASSERT_EQ(status, 0) << why;
        ASSERT_EQ(shots.size(), 1u);
        shot = std::move(shots.front());
        ASSERT_EQ(shot.picture.width, 640) << "the screenshot was not read";
        ASSERT_EQ(shot.picture.height, 360);
    }
    Seen shot;
};

TEST_F(StartPageShot, ShowsThePlayersBlueGuyAtTheCentreAndTheRedRivalsWhereTheyStand) {
    const engine::Bitmap& picture = shot.picture;
    int rivalsInView = 0;
    for (const SeenGuy& guy : shot.guys) {
        const std::vector<Vector2> body = Box(guy.chest, guy.halfWidth, guy.halfHeight);
        if (!AllInside(picture, body)) {
            EXPECT_TRUE(guy.npc) << "the camera keeps the player's guy in view";
            continue;
        }
        SCOPED_TRACE(guy.name);
        const Count blue = Classify(picture, body, Blue), red = Classify(picture, body, Red);
        if (guy.npc) {
            ++rivalsInView;
            EXPECT_GT(red.fraction(), 0.12f) << red.hits << " red of " << red.total;
            EXPECT_LT(blue.fraction(), 0.02f) << blue.hits << " blue of " << blue.total;
        } else {
            EXPECT_NEAR(guy.feet.x, picture.width / 2.0f, picture.width * 0.1f);
            EXPECT_NEAR(guy.feet.y, picture.height / 2.0f, picture.height * 0.15f);
            EXPECT_GT(blue.fraction(), 0.2f) << blue.hits << " blue of " << blue.total;
            EXPECT_LT(red.fraction(), 0.02f) << red.hits << " red of " << red.total;
        }
    }
    EXPECT_GE(rivalsInView, 3);
}

TEST_F(StartPageShot, ShowsTheLevelsFloorAboutEachGuyAndItsHolesAsDarkPitsInIt) {
    ASSERT_TRUE(shot.floor && shot.walls && shot.blocks) << "the level's parts were not found";
    const engine::Bitmap& picture = shot.picture;
    const auto floor = [&](const Rgb& c) { return LitAs(c, *shot.floor); };
    // The level's other colours, in light and in shadow, do not pass for its floor.
    for (float light : {0.6f, 1.0f}) {
        const auto lit = [light](const engine::Color& c) {
            return Rgb{static_cast<int>(c.r * 255 * light), static_cast<int>(c.g * 255 * light),
                       static_cast<int>(c.b * 255 * light)};
        };
        ASSERT_TRUE(floor(lit(*shot.floor)));
        ASSERT_FALSE(floor(lit(*shot.walls)));
        ASSERT_FALSE(floor(lit(*shot.blocks)));
    }

    int guysInView = 0;
    for (const SeenGuy& guy : shot.guys) {
        if (!AllInside(picture, guy.floorAround)) continue;
        ++guysInView;
        const Count ground = Classify(picture, guy.floorAround, floor);
        EXPECT_GT(ground.fraction(), 0.7f)
            << "about " << guy.name << ": " << ground.hits << " of " << ground.total;
    }
    EXPECT_GE(guysInView, 4);

    int holesInView = 0;
    for (const SeenHole& hole : shot.holes) {
        if (!AllInside(picture, hole.pit)) continue;
        SCOPED_TRACE(hole.name);
        ++holesInView;
        const Count dark = Classify(picture, hole.pit, Dark);
        EXPECT_EQ(dark.hits, dark.total);
        // Of the ring beyond the rim, what the picture holds.
        const Count ground = Classify(picture, hole.floorAround, floor);
        EXPECT_GE(ground.total, 8);
        EXPECT_GT(ground.fraction(), 0.6f) << ground.hits << " of " << ground.total;
    }
    EXPECT_GE(holesInView, 1);
}

TEST_F(WindowPlayTest, F3DrawsTheDebugOverlayOverTheFrameAndASecondF3TakesItAway) {
    // On the start page nothing moves: the three pictures differ by the overlay alone.
    // F3 goes down at 0.6 s and again at 0.85 s, between them.
    app::WindowRunOptions o = Autoplay(7);
    o.screenshotAt = {0.5, 0.8, 0.95};
    const std::vector<Seen> shots = Shoot(o, [](int frame) {
        if (frame == 36 || frame == 51) PushKey(SDL_KEYDOWN, SDL_SCANCODE_F3);
        if (frame == 37 || frame == 52) PushKey(SDL_KEYUP, SDL_SCANCODE_F3);
    });
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;
    ASSERT_EQ(shots.size(), 3u);
    const engine::Bitmap &before = shots[0].picture, &on = shots[1].picture,
                         &after = shots[2].picture;
    const int pixels = before.width * before.height;
    ASSERT_GT(pixels, 0);

    EXPECT_GT(Differing(before, on), pixels / 10);
    EXPECT_LT(Differing(before, after), pixels / 100);
    // The walkable ground in green lines: nothing else in the arena is that colour.
    const std::vector<Vector2> all =
        Box({before.width / 2.0f, before.height / 2.0f}, before.width / 2, before.height / 2);
    EXPECT_GT(Classify(on, all, Green).hits, 200);
    EXPECT_LT(Classify(before, all, Green).hits, 10);
    EXPECT_LT(Classify(after, all, Green).hits, 10);
}

// ---------------------------------------------------------------- a person's input

// The stick's radius is 100 pixels: each drag goes half again as far, in four motions,
// from the lower middle of the window, clear of the HUD's toggle.
constexpr float kDrag = 150;
const Vector2 kDragFrom(kHandWidth / 2.0f, kHandHeight * 0.75f);

Move MouseDrag(const char* what, Vector2 stick) {
    const Vector2 to = kDragFrom + Vector2(stick.x, -stick.y) * kDrag;
    return {what, stick,
            [=](int step) {
                if (step == 0) PushMouse(SDL_MOUSEBUTTONDOWN, kDragFrom);
                if (step >= 1 && step <= 4)
                    PushMouse(SDL_MOUSEMOTION, kDragFrom + (to - kDragFrom) * (step / 4.0f));
            },
            [=] { PushMouse(SDL_MOUSEBUTTONUP, to); }};
}

Move TouchDrag(const char* what, Vector2 stick) {
    const Vector2 size(kHandWidth, kHandHeight);
    const Vector2 from(kDragFrom.x / size.x, kDragFrom.y / size.y);
    const Vector2 to = from + Vector2(stick.x * kDrag / size.x, -stick.y * kDrag / size.y);
    return {what, stick,
            [=](int step) {
                if (step == 0) PushFinger(SDL_FINGERDOWN, from);
                if (step >= 1 && step <= 4)
                    PushFinger(SDL_FINGERMOTION, from + (to - from) * (step / 4.0f));
            },
            [=] { PushFinger(SDL_FINGERUP, to); }};
}

Move Key(const char* what, SDL_Scancode key, Vector2 stick) {
    return {what, stick,
            [=](int step) {
                if (step == 0) PushKey(SDL_KEYDOWN, key);
            },
            [=] { PushKey(SDL_KEYUP, key); }};
}

TEST_F(WindowPlayTest, EnterLeavesTheStartPageAndDragsAndKeysMoveTheGuyTheWayTheyPoint) {
    bool startedEarly = false;
    Person person(
        [&](int step) {
            if (step == 0) PushKey(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
            if (step == 1) PushKey(SDL_KEYUP, SDL_SCANCODE_RETURN);
        },
        {MouseDrag("a mouse drag right", {1, 0}), MouseDrag("a mouse drag down", {0, -1}),
         TouchDrag("a finger dragged left", {-1, 0}), TouchDrag("a finger dragged up", {0, 1}),
         Key("D", SDL_SCANCODE_D, {1, 0}), Key("S", SDL_SCANCODE_S, {0, -1}),
         Key("the left arrow", SDL_SCANCODE_LEFT, {-1, 0}),
         Key("the up arrow", SDL_SCANCODE_UP, {0, 1})});
    app::WindowRunOptions o = ByHand(7);
    o.onFrame = [&](int frame) {
        if (frame < Person::kStartPressAt && GuyGameRunning()) startedEarly = true;
        return person.Frame(frame);
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;

    EXPECT_FALSE(startedEarly) << "nobody pressed the start page's button yet";
    ASSERT_GE(person.startedAt(), Person::kStartPressAt) << "Enter did not start the match";
    EXPECT_LE(person.startedAt(), Person::kStartPressAt + 3);
    ExpectEachMoveFollowedItsStick(person);
}

TEST_F(WindowPlayTest, AGamepadsAPressesStartAndItsStickMovesTheGuyTheWayItPoints) {
    // A reference of the test's own on SDL's joysticks, so that the pad outlives the
    // window's, which goes with the run.
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        GTEST_SKIP() << "SDL's joysticks did not start here: " << SDL_GetError();
    struct Quit {
        ~Quit() {
            SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    } quit;
    if (SDL_NumJoysticks() > 0)
        GTEST_SKIP() << "a real joystick is connected and would be the first gamepad";
    // SDL holds back a pad's events from an application without the keyboard focus, and
    // the offscreen driver's window never gets it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    VirtualPad pad;  // unplugged before the reference above goes
    if (!pad.attached()) GTEST_SKIP() << "SDL will not attach a virtual gamepad: " << pad.error();

    const auto stick = [&pad](const char* what, Sint16 x, Sint16 y, Vector2 points) {
        return Move{what, points,
                    [&pad, x, y](int step) {
                        if (step == 0) pad.Stick(x, y);
                    },
                    [&pad] { pad.Stick(0, 0); }};
    };
    Person person(
        [&](int step) {
            if (step == 0) pad.Button(SDL_CONTROLLER_BUTTON_A, true);
            if (step == 1) pad.Button(SDL_CONTROLLER_BUTTON_A, false);
        },
        {stick("the stick right", 32767, 0, {1, 0}), stick("the stick down", 0, 32767, {0, -1}),
         stick("the stick left", -32768, 0, {-1, 0}), stick("the stick up", 0, -32768, {0, 1})});
    app::WindowRunOptions o = ByHand(7);
    o.onFrame = [&](int frame) { return person.Frame(frame); };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;

    EXPECT_TRUE(log().Contains("Gamepad connected: Knock Test Pad"));
    ASSERT_GE(person.startedAt(), Person::kStartPressAt) << "A did not start the match";
    EXPECT_LE(person.startedAt(), Person::kStartPressAt + 4);
    ExpectEachMoveFollowedItsStick(person);
}

}  // namespace
