// The scene's screens in a window, as a player meets them: the start page's button, the
// HUD's timer, leaderboard and rebirth countdown, the result page and its "Next", and the
// pause menu over them (its buttons, the volume slider and the mute toggle, by the pointer,
// the keys and a gamepad). Clicks are
// real events in SDL's queue, aimed where the UI's own layout puts a button on the screen;
// what a page shows is read through the UI tree and checked against the pixels drawn there.
// Where no GL context can be made at all, the tests skip and say why.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless.h"
#include "app/window/pause_menu.h"
#include "engine/core/prefs.h"
#include "engine/core/time.h"
#include "engine/input/joystick.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "game/guys/player_body.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "game/match/player_controller.h"
#include "tests/app/window_fixture.h"
#include "toolkit/hud/ui_timer_view.h"

namespace {

using namespace window_test;
using engine::Vector3;

constexpr int kWidth = 640, kHeight = 360;
constexpr int kFps = 60;  // fixed frames
// However a page fades (the window's screens rule or the pages' graphs), it is done by then.
constexpr float kFadeBound = 0.5f;

// ---------------------------------------------------------------- the UI tree

engine::Transform* Ui(std::string_view path) {
    engine::GameObject* root = engine::World::Get().Find("UIMapNew");
    return root ? root->transform().Find(path) : nullptr;
}

std::string TextOf(std::string_view path) {
    engine::Transform* t = Ui(path);
    const auto* text = t ? t->gameObject().GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string("(no text at ") + std::string(path) + ")";
}

// A page's group alpha; -1 when the page or its group is missing.
float Alpha(std::string_view page) {
    engine::Transform* t = Ui(page);
    const auto* group = t ? t->gameObject().GetComponent<engine::CanvasGroup>() : nullptr;
    return group ? group->alpha() : -1;
}

// An element's rectangle in the window's coordinates (top-left origin), from the corners
// the layout gave it (bottom-left origin on the overlay canvas).
struct Box2 {
    float left = 0, top = 0, right = 0, bottom = 0;
    Vector2 centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool empty() const { return right - left < 1 || bottom - top < 1; }
};

std::optional<Box2> BoxOf(engine::Transform* t) {
    const auto* rect = t ? t->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    const engine::Renderer* renderer = engine::RenderSystem::Get().renderer();
    if (!rect || !renderer) return std::nullopt;
    const auto corners = rect->GetWorldCorners();  // bottom left, top left, top right, ...
    const float height = renderer->viewportSize().y;
    Box2 box{corners[0].x, height - corners[1].y, corners[2].x, height - corners[0].y};
    if (box.empty()) return std::nullopt;
    return box;
}

std::optional<Box2> OnScreen(std::string_view path) {
    return BoxOf(Ui(path));
}

// The pause menu, while it is shown; an item of it by its path under the menu.
engine::GameObject* Menu() {
    engine::GameObject* menu = engine::World::Get().Find(app::kPauseMenu);
    return menu && menu->activeInHierarchy() ? menu : nullptr;
}

std::optional<Box2> OnMenu(std::string_view path) {
    engine::GameObject* menu = Menu();
    return BoxOf(menu ? menu->transform().Find(path) : nullptr);
}

// The spread of brightness in a box of a picture: drawn text or rows make it wide, a flat
// panel or an empty sky narrow.
int Spread(const engine::Bitmap& picture, const Box2& box) {
    int lo = 255, hi = 0;
    for (int y = static_cast<int>(box.top) + 1; y < static_cast<int>(box.bottom) - 1; ++y)
        for (int x = static_cast<int>(box.left) + 1; x < static_cast<int>(box.right) - 1; ++x) {
            const Vector2 p(static_cast<float>(x), static_cast<float>(y));
            if (!Inside(picture, p)) continue;
            const int l = Pixel(picture, p).luminance();
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    return hi - lo;
}

// Of the pixels in a box, the fraction where two pictures of one size differ by more than
// a shade in some channel.
float DifferingIn(const engine::Bitmap& a, const engine::Bitmap& b, const Box2& box) {
    int differ = 0, all = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
            const Vector2 p(static_cast<float>(x), static_cast<float>(y));
            if (!Inside(a, p) || !Inside(b, p)) continue;
            const Rgb c = Pixel(a, p), d = Pixel(b, p);
            ++all;
            differ +=
                std::abs(c.r - d.r) > 24 || std::abs(c.g - d.g) > 24 || std::abs(c.b - d.b) > 24
                    ? 1
                    : 0;
        }
    return all ? static_cast<float>(differ) / all : 0;
}

// Pixels in a box as white as the HUD's big numbers.
int WhiteIn(const engine::Bitmap& picture, const Box2& box) {
    int n = 0;
    for (int y = static_cast<int>(box.top); y < static_cast<int>(box.bottom); ++y)
        for (int x = static_cast<int>(box.left); x < static_cast<int>(box.right); ++x) {
            const Vector2 p(static_cast<float>(x), static_cast<float>(y));
            if (!Inside(picture, p)) continue;
            const Rgb c = Pixel(picture, p);
            n += c.r > 235 && c.g > 235 && c.b > 235 ? 1 : 0;
        }
    return n;
}

bool StickShown() {
    for (engine::OnScreenJoystick* stick :
         engine::World::Get().FindObjectsByType<engine::OnScreenJoystick>(false))
        if (stick->Visual().shown || stick->dragging()) return true;
    return false;
}

// The level's timer made this long from now, as the headless run's --match-seconds does:
// a person's match in a window always has the level's length.
void ShortenTheMatch(float seconds) {
    GameManager* manager = GameManager::instance.Get();
    Korvel::UITimerView* timer = manager ? manager->timerView.Get() : nullptr;
    ASSERT_NE(timer, nullptr) << "the GameManager has no timer";
    timer->SetUp(seconds, [] {
        if (LevelController* level = LevelController::instance.Get()) level->GameEnd();
    });
}

// ---------------------------------------------------------------- a person, step by step

// What a person does, one step after another: each waits (within a number of frames) until
// the screen is ready for it, then acts. A click moves the mouse there, presses and, some
// frames later, lets go, each on its own frame as a hand would.
class Script {
  public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    Script& Then(std::string what, Ready ready, Act act = {}, int within = 10 * kFps) {
        steps_.push_back({std::move(what), std::move(ready), std::move(act), within});
        return *this;
    }
    // Waits this many frames after the last step, then acts.
    Script& After(std::string what, int frames, Act act = {}) {
        auto since = std::make_shared<int>(-1);
        return Then(
            std::move(what),
            [this, since, frames] {
                if (*since < 0) *since = frame_;
                return frame_ - *since >= frames;
            },
            std::move(act), frames + 1);
    }

    // Pushes a click's events over the next frames; `hold` frames between press and release.
    void Click(Vector2 at, int hold = 2) {
        Later(0, [at] { PushMotion(at); });
        Later(1, [this, at] {
            PushMouse(SDL_MOUSEBUTTONDOWN, at);
            pressing_ = true;
        });
        Later(1 + hold, [this, at] {
            PushMouse(SDL_MOUSEBUTTONUP, at);
            pressing_ = false;
        });
    }
    // Pressed at `from`, moved to `to` over `frames` frames with the button held, released.
    void Drag(Vector2 from, Vector2 to, int frames) {
        Later(0, [from] { PushMotion(from); });
        Later(1, [this, from] {
            PushMouse(SDL_MOUSEBUTTONDOWN, from);
            pressing_ = true;
        });
        for (int i = 1; i <= frames; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(frames);
            Later(1 + i, [from, to, t] { PushMouse(SDL_MOUSEMOTION, from + (to - from) * t); });
        }
        Later(2 + frames, [this, to] {
            PushMouse(SDL_MOUSEBUTTONUP, to);
            pressing_ = false;
        });
    }
    void Key(SDL_Scancode key, int hold) {
        Later(0, [key] { PushKey(SDL_KEYDOWN, key); });
        Later(hold, [key] { PushKey(SDL_KEYUP, key); });
    }
    void Later(int frames, Act act) { later_.emplace(frame_ + frames, std::move(act)); }

    // For the run's onFrame: false once every step is done (and its events pushed) or one
    // waited too long.
    bool Frame(int frame) {
        frame_ = frame;
        for (auto it = later_.begin(); it != later_.end() && it->first <= frame;) {
            it->second();
            it = later_.erase(it);
        }
        if (each) each(frame);
        if (next_ >= steps_.size()) return !later_.empty();
        Step& step = steps_[next_];
        if (step.since < 0) step.since = frame;
        if (step.ready()) {
            if (step.act) step.act();
            ++next_;
            return true;
        }
        if (frame - step.since > step.within) {
            stuck = step.what;
            return false;
        }
        return true;
    }

    bool done() const { return next_ == steps_.size() && stuck.empty(); }
    // Between a click's press and its release.
    bool pressing() const { return pressing_; }
    int frame() const { return frame_; }

    std::function<void(int)> each;  // every frame, after the events due
    std::string stuck;              // the step that never became ready

  private:
    // The mouse moving with no button held.
    static void PushMotion(Vector2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Sint32>(at.x);
        e.motion.y = static_cast<Sint32>(at.y);
        SDL_PushEvent(&e);
    }

    struct Step {
        std::string what;
        Ready ready;
        Act act;
        int within = 0;
        int since = -1;
    };
    std::vector<Step> steps_;
    std::multimap<int, Act> later_;
    size_t next_ = 0;
    int frame_ = 0;
    bool pressing_ = false;
};

// ---------------------------------------------------------------- the fixture

class ScreensTest : public WindowTest {
  protected:
    app::WindowRunOptions Person(uint64_t seed) const {
        app::WindowRunOptions o = ByHand(seed);
        o.width = kWidth;
        o.height = kHeight;
        return o;
    }
    app::WindowRunOptions Autoplayed(uint64_t seed) const {
        app::WindowRunOptions o = Autoplay(seed);
        o.width = kWidth;
        o.height = kHeight;
        return o;
    }

    // Plays `script` in a person's game of this seed.
    void PlayScript(Script& script, uint64_t seed = 7) {
        app::WindowRunOptions o = Person(seed);
        o.onFrame = [&](int frame) { return script.Frame(frame); };
        status = Play(o);
    }
};

// Whether the page is on screen: faded in whole.
// Whole and in place: a page may still be sliding in when it is opaque, and a click is
// aimed where its button stands.
Script::Ready Showing(const char* page) {
    return [page] {
        engine::Transform* t = Ui(page);
        return Alpha(page) >= 1 && t && glm::length(t->localPosition()) < 0.5f;
    };
}

Vector2 CentreOf(const char* path) {
    const std::optional<Box2> box = OnScreen(path);
    return box ? box->centre() : Vector2(-1, -1);
}

// What a press on a button did to the player's stick and guy while it was held.
struct PressWatch {
    bool guys = true;  // after the match the guys may still tumble: the stick alone then
    bool stickShown = false;
    float guyMoved = 0;  // metres along the ground, from the press to the release
    std::optional<Vector3> from;

    void Frame(bool pressing) {
        const PlayerBody* guy = PlayerController::Player.Get();
        if (!pressing) {
            from.reset();
            return;
        }
        stickShown = stickShown || StickShown();
        if (!guy || !guys) return;
        const Vector3 at = guy->transform().position();
        if (!from) from = at;
        guyMoved = std::max(guyMoved, std::hypot(at.x - from->x, at.z - from->z));
    }
};

// ---------------------------------------------------------------- clicks on the pages

TEST_F(ScreensTest, AClickOnStartStartsAPersonsMatchBesideItNotAndNextMovesOn) {
    Script script;
    PressWatch press, open;  // presses on buttons; one on the open arena, to compare
    bool onButton = true;
    bool startedBeside = false, startedAfterClick = false;
    int startClickAt = -1, startedAt = -1;
    // The HUD's camera toggle, before and after a press held on it.
    const auto Follow = [] {
        engine::Transform* t = Ui("HUD/FollowToggle");
        const auto* toggle = t ? t->gameObject().GetComponent<engine::Toggle>() : nullptr;
        return toggle ? std::optional<bool>(toggle->isOn()) : std::nullopt;
    };
    std::optional<bool> followBefore, followAfter;
    script.each = [&](int) {
        press.Frame(script.pressing() && onButton);
        open.Frame(script.pressing() && !onButton);
        if (startClickAt < 0 && GuyGameRunning()) startedBeside = true;
        if (startClickAt >= 0 && startedAt < 0 && GuyGameRunning()) startedAt = script.frame();
    };
    script
        .Then(
            "the start page shows its button",
            [] { return Showing("StartPage")() && OnScreen("StartPage/StartButton"); },
            [&] {
                const Box2 button = *OnScreen("StartPage/StartButton");
                script.Click({button.left - 40, button.centre().y});
            })
        .After("the click beside the button had its time", 40,
               [&] {
                   startClickAt = script.frame();
                   // Held a while: the press is the button's, not the stick's.
                   script.Click(CentreOf("StartPage/StartButton"), 12);
               })
        .Then(
            "the match runs", [&] { return startedAt >= 0; },
            [&] {
                startedAfterClick = startedAt - startClickAt <= 20;
                ShortenTheMatch(3);
            },
            2 * kFps)
        .Then("the HUD shows", Showing("HUD"),
              [&] {
                  followBefore = Follow();
                  script.Click(CentreOf("HUD/FollowToggle"), 15);
              })
        .After("the toggle's click had its time", 20,
               [&] {
                   followAfter = Follow();
                   onButton = false;
                   script.Click({kWidth / 2.0f, kHeight * 0.75f}, 15);
               })
        .After("the press on the arena had its time", 20, [&] { onButton = true; })
        .Then(
            "the result page shows the result",
            [] { return Showing("ResultPage")() && !TextOf("ResultPage/Ranking").empty(); },
            [&] {
                press.guys = false;
                script.Click(CentreOf("ResultPage/NextButton"), 12);
            })
        .Then(
            "a new start page shows",
            [] {
                return TextOf("ResultPage/Ranking").empty() && Showing("StartPage")() &&
                       !GuyGameRunning();
            },
            {}, 3 * kFps);
    PlayScript(script);
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;

    EXPECT_TRUE(script.stuck.empty()) << "never: " << script.stuck;
    EXPECT_FALSE(startedBeside) << "a click beside the start button started the match";
    EXPECT_TRUE(startedAfterClick) << "the start button's click started the match on frame "
                                   << startedAt << ", clicked on " << startClickAt;
    EXPECT_FALSE(press.stickShown) << "a press on a button dragged the player's stick";
    EXPECT_TRUE(open.stickShown) << "a press on the arena did not take the stick";
    EXPECT_LT(press.guyMoved, 0.1f) << "a press on a button moved the player's guy";
    ASSERT_TRUE(followBefore && followAfter) << "no follow toggle on the HUD";
    EXPECT_NE(*followBefore, *followAfter) << "the press on the HUD's toggle was not its";
}

TEST_F(ScreensTest, FromTheStartPageToTheSecondMatchByInputAlone) {
    Script script;
    int matches = 0;
    bool running = false;
    std::optional<Vector3> before;
    float walked = 0;
    script.each = [&](int) {
        if (GuyGameRunning() && !running) ++matches;
        running = GuyGameRunning();
    };
    const auto guyAt = [] {
        const PlayerBody* guy = PlayerController::Player.Get();
        return guy ? std::optional<Vector3>(guy->transform().position()) : std::nullopt;
    };
    script
        .Then("the start page shows", Showing("StartPage"),
              [&] { script.Click(CentreOf("StartPage/StartButton")); })
        .Then(
            "the first match runs", [&] { return matches == 1; },
            [&] {
                ShortenTheMatch(4);
                before = guyAt();
                script.Key(SDL_SCANCODE_D, 40);
            })
        .After("D was held", 45,
               [&] {
                   if (const auto now = guyAt(); now && before)
                       walked = std::hypot(now->x - before->x, now->z - before->z);
               })
        .Then("the result page shows", Showing("ResultPage"),
              [&] { script.Click(CentreOf("ResultPage/NextButton")); })
        .Then(
            "the next start page shows",
            [] { return Showing("StartPage")() && TextOf("ResultPage/Ranking").empty(); }, {},
            3 * kFps)
        .After("the new page had a moment", 20,
               [&] { script.Click(CentreOf("StartPage/StartButton")); })
        .Then(
            "the second match runs", [&] { return matches == 2; }, {}, kFps);
    PlayScript(script);
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;

    EXPECT_TRUE(script.stuck.empty()) << "never: " << script.stuck;
    EXPECT_EQ(matches, 2);
    EXPECT_GT(walked, 0.5f) << "D did not walk the player's guy";
}

// ---------------------------------------------------------------- the fades

// Frame by frame, a page's alpha and whether a match ran.
struct Fades {
    struct Frame {
        bool running = false, filled = false;  // filled: the result page has a result
        float start = 0, hud = 0, result = 0;
    };
    std::vector<Frame> frames;

    // The first frame at or after `from` where `reached` holds, and holds to `until`.
    int Settled(int from, int until, const std::function<bool(const Frame&)>& reached) const {
        for (int f = from; f < until; ++f) {
            bool held = true;
            for (int g = f; g < until && held; ++g) held = reached(frames[static_cast<size_t>(g)]);
            if (held) return f;
        }
        return -1;
    }
};

TEST_F(ScreensTest, ThePagesFadeToTheirEndValuesSoonAfterTheMatchStartsAndEnds) {
    app::WindowRunOptions o = Autoplayed(7);
    o.matchSeconds = 2;
    o.matches = 2;  // the result page shows until the autopilot's "Next"
    Fades fades;
    bool over = false;
    o.onFrame = [&](int) {
        fades.frames.push_back({GuyGameRunning(), !TextOf("ResultPage/Ranking").empty(),
                                Alpha("StartPage"), Alpha("HUD"), Alpha("ResultPage")});
        if (!fades.frames.back().running && fades.frames.size() > 1 &&
            fades.frames[fades.frames.size() - 2].running)
            over = true;
        // The second match's start: the first's pages are all seen.
        return !(over && fades.frames.back().running);
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;

    const auto& f = fades.frames;
    const int count = static_cast<int>(f.size());
    int started = -1, ended = -1;
    for (int i = 0; i < count; ++i) {
        if (started < 0 && f[static_cast<size_t>(i)].running) started = i;
        if (started >= 0 && ended < 0 && !f[static_cast<size_t>(i)].running) ended = i;
    }
    ASSERT_GE(started, 0) << "the match never started";
    ASSERT_GT(ended, started) << "the match never ended";
    ASSERT_GT(started, 0);
    EXPECT_EQ(f[static_cast<size_t>(started - 1)].start, 1) << "the start page showed whole";
    EXPECT_EQ(f[static_cast<size_t>(started - 1)].hud, 0);

    const int bound = static_cast<int>(kFadeBound * kFps);
    const int startGone = fades.Settled(started, ended, [](auto& x) { return x.start == 0; });
    const int hudIn = fades.Settled(started, ended, [](auto& x) { return x.hud == 1; });
    ASSERT_GE(startGone, 0) << "the start page never faded out whole during the match";
    ASSERT_GE(hudIn, 0) << "the HUD never faded in whole during the match";
    EXPECT_LE(startGone - started, bound) << "frames to fade the start page out";
    EXPECT_LE(hudIn - started, bound) << "frames to fade the HUD in";
    // The result page, from the end while it has the result (the "Next" reloads the scene).
    int next = ended;
    while (next < count && f[static_cast<size_t>(next)].filled) ++next;
    const int resultIn = fades.Settled(ended, next, [](auto& x) { return x.result == 1; });
    const int hudOut = fades.Settled(ended, next, [](auto& x) { return x.hud == 0; });
    ASSERT_GE(resultIn, 0) << "the result page never faded in whole";
    ASSERT_GE(hudOut, 0) << "the HUD never faded out whole";
    EXPECT_LE(resultIn - ended, bound) << "frames to fade the result page in";
    EXPECT_LE(hudOut - ended, bound) << "frames to fade the HUD out";
}

// ---------------------------------------------------------------- what the pages show

// A number list of a trace line's field: "ranking":[0,3,1] gives 0, 3, 1.
std::vector<int> Numbers(const std::string& line, const std::string& field) {
    std::vector<int> out;
    const size_t at = line.find("\"" + field + "\":[");
    if (at == std::string::npos) return out;
    std::istringstream in(line.substr(at + field.size() + 4));
    for (int n; in >> n;) {
        out.push_back(n);
        if (in.peek() != ',') break;
        in.get();
    }
    return out;
}

std::string LineWith(const std::string& trace, std::string_view what) {
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) return line;
    return {};
}

TEST_F(ScreensTest, TheResultPageShowsThePlaceAndScoreTheTraceEndsWith) {
    // Seed 9's first ten seconds have scores in them.
    constexpr float kSeconds = 10;
    app::WindowRunOptions o = Autoplayed(9);
    o.matchSeconds = kSeconds;
    o.matches = 2;  // the run goes on past the first result, which then shows whole
    // The autopilot presses Start a second in and "Next" a second after the end: half a
    // second after the end the result page has faded in.
    o.screenshotAt = {1 + kSeconds + 0.5};
    std::ostringstream trace;
    o.trace = &trace;
    std::string ranking, score;
    float alpha = -1;
    engine::Bitmap picture;
    std::optional<Box2> rankingBox, scoreBox;
    o.onFrame = [&](int) {
        if (!fs::exists(Shot(o.screenshotAt[0]))) return true;
        ranking = TextOf("ResultPage/Ranking");
        score = TextOf("ResultPage/Score");
        alpha = Alpha("ResultPage");
        rankingBox = OnScreen("ResultPage/Ranking");
        scoreBox = OnScreen("ResultPage/Score");
        picture = LoadPng(Shot(o.screenshotAt[0]));
        return false;
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;
    EXPECT_EQ(alpha, 1) << "the result page was not on screen for the shot";
    ASSERT_EQ(picture.width, kWidth) << "the shot was not read";
    ASSERT_TRUE(rankingBox && scoreBox);
    EXPECT_GT(Spread(picture, *rankingBox), 100) << "no place drawn";
    EXPECT_GT(Spread(picture, *scoreBox), 100) << "no score drawn";

    const std::string end = LineWith(trace.str(), "\"event\":\"end\"");
    ASSERT_FALSE(end.empty()) << "no end line in the trace";
    const std::vector<int> guys = Numbers(end, "ranking"), scores = Numbers(end, "scores");
    ASSERT_EQ(guys.size(), scores.size()) << end;
    const auto player = std::find(guys.begin(), guys.end(), 0);
    ASSERT_NE(player, guys.end()) << "the player's guy is not in " << end;
    const size_t place = static_cast<size_t>(player - guys.begin());
    EXPECT_EQ(ranking, "No. " + std::to_string(place + 1)) << end;
    EXPECT_EQ(score, std::to_string(scores[place])) << end;
}

// The game seconds of the first trace line that `is`, or -1.
double TimeOf(const std::string& trace, const std::function<bool(const std::string&)>& is) {
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (is(line) && line.rfind("{\"t\":", 0) == 0) return std::stod(line.substr(5));
    return -1;
}

bool PlayerDied(const std::string& line) {
    return line.find("\"event\":\"state\",\"guy\":0,") != std::string::npos &&
           line.find("\"to\":\"Dead\"") != std::string::npos;
}

// What the HUD held on the frame a screenshot was taken.
struct HudLook {
    engine::Bitmap picture;
    std::string timer, count;
    bool countShown = false;
    std::vector<std::string> rows;  // the names on the rows faded in, top first
    std::string player;
    std::optional<Box2> timerBox, boardBox, countBox;
};

HudLook LookAtTheHud() {
    HudLook look;
    look.timer = TextOf("HUD/Timer/Text");
    look.count = TextOf("HUD/Count/Text");
    if (engine::Transform* count = Ui("HUD/Count"))
        look.countShown = count->gameObject().activeInHierarchy();
    look.timerBox = OnScreen("HUD/Timer/Text");
    look.boardBox = OnScreen("HUD/Leaderboard");
    look.countBox = OnScreen("HUD/Count/Text");
    if (const PlayerBody* guy = PlayerController::Player.Get())
        look.player = guy->gameObject().name();
    std::vector<std::pair<float, std::string>> shown;  // by height on the screen
    if (engine::Transform* rows = Ui("HUD/Leaderboard/Rows"))
        for (int i = 0; i < rows->childCount(); ++i) {
            engine::Transform& row = rows->GetChild(i);
            const auto* group = row.gameObject().GetComponent<engine::CanvasGroup>();
            if (!row.gameObject().activeInHierarchy() || !group || group->alpha() < 0.99f) continue;
            engine::Transform* name = row.Find("Name");
            const auto* text = name ? name->gameObject().GetComponent<engine::Text>() : nullptr;
            shown.emplace_back(row.position().y, text ? text->text() : std::string());
        }
    std::sort(shown.begin(), shown.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [height, name] : shown) look.rows.push_back(name);
    return look;
}

TEST_F(ScreensTest, TheHudShowsTheTimeTheLeadersAndThePlayersRebirthCountdown) {
    // Seed 3's player is knocked down and dropped into a hole in its first ten seconds.
    constexpr uint64_t kSeed = 3;
    // Played headless first, up to the player's death, for the times of the shots.
    std::ostringstream headless;
    app::HeadlessOptions run;
    run.seed = kSeed;
    run.trace = &headless;
    run.afterFrame = [&] { return TimeOf(headless.str(), PlayerDied) < 0; };
    const app::HeadlessResult played = app::RunHeadless(run);
    ASSERT_EQ(played.status, 0) << played.error;
    ResetGame();
    const double start = TimeOf(headless.str(), [](const std::string& line) {
        return line.find("\"running\":true") != std::string::npos;
    });
    const double died = TimeOf(headless.str(), PlayerDied);
    ASSERT_GE(start, 0) << "the headless match never started";
    ASSERT_GT(died, start + 2) << "the player's guy died too soon for the timer's shots";
    ASSERT_LT(died, start + 30) << "the player's guy dies too late for a short test";

    app::WindowRunOptions o = Autoplayed(kSeed);
    // The timer counts whole seconds down from the level's three minutes: it reads the full
    // length on the match's first frame only.
    o.screenshotAt = {start, start + 0.5, start + 1.0, died + 0.3};
    std::vector<HudLook> looks;
    o.onFrame = [&](int) {
        while (looks.size() < o.screenshotAt.size() &&
               fs::exists(Shot(o.screenshotAt[looks.size()]))) {
            HudLook look = LookAtTheHud();
            look.picture = LoadPng(Shot(o.screenshotAt[looks.size()]));
            looks.push_back(std::move(look));
        }
        return looks.size() < o.screenshotAt.size();
    };
    SKIP_WITHOUT_A_WINDOW(status = Play(o));
    ASSERT_EQ(status, 0) << why;
    ASSERT_EQ(looks.size(), 4u);
    for (const HudLook& look : looks)
        ASSERT_EQ(look.picture.width, kWidth) << "a shot was not read";

    EXPECT_EQ(looks[0].timer, "03:00");
    EXPECT_EQ(looks[1].timer, "02:59");
    // Text on the timer's dark panel, once the HUD has faded in: light and dark pixels both.
    ASSERT_TRUE(looks[1].timerBox);
    EXPECT_GT(Spread(looks[1].picture, *looks[1].timerBox), 100) << "no time drawn";

    // Five leaders, and the player's row below them unless the player is one.
    const HudLook& board = looks[1];
    ASSERT_GE(board.rows.size(), 5u);
    EXPECT_LE(board.rows.size(), 6u);
    for (const std::string& name : board.rows) EXPECT_FALSE(name.empty()) << "a row with no name";
    ASSERT_FALSE(board.player.empty());
    const auto players = std::find(board.rows.begin(), board.rows.end(), board.player);
    EXPECT_NE(players, board.rows.end()) << "no row of the player's guy " << board.player;
    if (board.rows.size() == 6) {
        EXPECT_EQ(board.rows.back(), board.player);
    }
    // The rows drawn over the arena where, on the match's first frame, the HUD was not yet.
    ASSERT_TRUE(board.boardBox);
    EXPECT_GT(DifferingIn(board.picture, looks[0].picture, *board.boardBox), 0.3f)
        << "no rows drawn";

    const HudLook& dead = looks[3];
    EXPECT_TRUE(dead.countShown) << "no countdown after the player's death";
    EXPECT_EQ(dead.count, "5");
    // A big white number where, before the death, there was none.
    ASSERT_TRUE(dead.countBox);
    const int white = WhiteIn(dead.picture, *dead.countBox),
              before = WhiteIn(board.picture, *dead.countBox);
    EXPECT_GT(white, before + 150)
        << "no countdown drawn: " << white << " white pixels, " << before << " before the death";
}

// ---------------------------------------------------------------- the pause menu

bool Paused() {
    return Menu() != nullptr && engine::Time::timeScale() == 0;
}
bool Playing() {
    return Menu() == nullptr && engine::Time::timeScale() == 1;
}
// A point of the volume bar's track, `t` of the way along it.
Vector2 OnTrack(float t) {
    const std::optional<Box2> track = OnMenu("Panel/Volume/Slider/Track");
    if (!track) return {-1, -1};
    return {track->left + (track->right - track->left) * t, track->centre().y};
}
Vector2 MenuCentre(const char* path) {
    const std::optional<Box2> box = OnMenu(path);
    return box ? box->centre() : Vector2(-1, -1);
}
float StoredVolume() {
    return engine::Prefs::GetFloat("volume", -1);
}
int StoredMute() {
    return engine::Prefs::GetInt("mute", -1);
}

TEST_F(ScreensTest, EscPausesIntoAMenuWhoseSliderAndToggleSetThePreferencesAndResumeResumes) {
    Script script;
    // What the preferences held after each step, by its name.
    std::map<std::string, float> volume;
    std::map<std::string, int> mute;
    const auto Note = [&](const std::string& what) {
        volume[what] = StoredVolume();
        mute[what] = StoredMute();
    };
    std::optional<Vector3> pausedAt;
    std::string pausedClock, firstPausedClock;
    float movedWhilePaused = 0;
    bool clockWhilePaused = false, stickWhilePaused = false;
    std::string resumedClock;
    const auto guyAt = [] {
        const PlayerBody* guy = PlayerController::Player.Get();
        return guy ? std::optional<Vector3>(guy->transform().position()) : std::nullopt;
    };
    // Each pause from its first frame: the guy and the clock stand still in it.
    bool wasPaused = false;
    script.each = [&](int) {
        const bool paused = Paused();
        if (paused && !wasPaused) {
            pausedAt = guyAt();
            pausedClock = TextOf("HUD/Timer/Text");
            if (firstPausedClock.empty()) firstPausedClock = pausedClock;
        }
        wasPaused = paused;
        if (!paused) return;
        if (const auto now = guyAt(); now && pausedAt)
            movedWhilePaused = std::max(movedWhilePaused, glm::length(*now - *pausedAt));
        clockWhilePaused = clockWhilePaused || TextOf("HUD/Timer/Text") != pausedClock;
        stickWhilePaused = stickWhilePaused || StickShown();
    };
    script
        .Then("the start page shows", Showing("StartPage"),
              [&] { script.Click(CentreOf("StartPage/StartButton")); })
        .Then("the HUD shows", Showing("HUD"))
        .After("the match ran a while", 30, [&] { script.Key(SDL_SCANCODE_ESCAPE, 2); })
        .Then(
            "Esc pauses into the menu", [] { return Paused() && OnMenu("Panel/Resume"); },
            [&] {
                Note("paused");
                pausedAt = guyAt();
                pausedClock = TextOf("HUD/Timer/Text");
                script.Click(OnTrack(0.25f));
            })
        .After("a click a quarter along the volume bar", 8,
               [&] {
                   Note("clicked the bar");
                   script.Drag(OnTrack(0.1f), OnTrack(0.9f), 8);
               })
        .After("a drag along it to nine tenths", 16,
               [&] {
                   Note("dragged the bar");
                   script.Click(MenuCentre("Panel/Mute"));
               })
        .After("a click on Mute", 8,
               [&] {
                   Note("clicked mute");
                   script.Key(SDL_SCANCODE_DOWN, 2);
               })
        .After("Down: Restart", 4, [&] { script.Key(SDL_SCANCODE_DOWN, 2); })
        .After("Down: the volume", 4, [&] { script.Key(SDL_SCANCODE_LEFT, 2); })
        .After("Left lowers it", 4,
               [&] {
                   Note("left");
                   script.Key(SDL_SCANCODE_DOWN, 2);
               })
        .After("Down: Mute", 4, [&] { script.Key(SDL_SCANCODE_RETURN, 2); })
        .After("Enter flips it", 4,
               [&] {
                   Note("enter on mute");
                   script.Click(MenuCentre("Panel/Resume"));
               })
        .Then("Resume resumes", Playing, {}, kFps)
        .After("the match went on a while", 70,
               [&] {
                   resumedClock = TextOf("HUD/Timer/Text");
                   script.Key(SDL_SCANCODE_ESCAPE, 2);
               })
        .Then(
            "Esc pauses again", Paused, [&] { script.Key(SDL_SCANCODE_ESCAPE, 2); }, kFps)
        .Then("and Esc resumes", Playing, {}, kFps);
    PlayScript(script);
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;

    EXPECT_TRUE(script.stuck.empty()) << "never: " << script.stuck;
    EXPECT_FLOAT_EQ(volume["paused"], -1) << "nothing stored before the menu was used";
    EXPECT_NEAR(volume["clicked the bar"], 0.25f, 0.03f);
    EXPECT_NEAR(volume["dragged the bar"], 0.9f, 0.03f);
    EXPECT_EQ(mute["dragged the bar"], -1);
    EXPECT_EQ(mute["clicked mute"], 1);
    EXPECT_NEAR(volume["left"], 0.8f, 0.03f) << "Left on the volume takes a tenth off";
    EXPECT_EQ(mute["enter on mute"], 0);
    EXPECT_LT(movedWhilePaused, 0.01f) << "the player's guy moved while paused";
    EXPECT_FALSE(clockWhilePaused) << "the level timer ran while paused";
    EXPECT_FALSE(stickWhilePaused) << "a press on the menu took the stick";
    EXPECT_NE(resumedClock, firstPausedClock) << "the timer did not go on after Resume";
}

TEST_F(ScreensTest, ThePauseMenusRestartStartsTheSceneAfreshAndQuitEndsTheRun) {
    Script script;
    int quitAt = -1, last = 0;
    script.each = [&](int frame) { last = frame; };
    script
        .Then("the start page shows", Showing("StartPage"),
              [&] { script.Click(CentreOf("StartPage/StartButton")); })
        .Then("the HUD shows", Showing("HUD"), [&] { script.Key(SDL_SCANCODE_ESCAPE, 2); })
        .Then(
            "Esc pauses", [] { return Paused() && OnMenu("Panel/Restart"); },
            [&] { script.Click(MenuCentre("Panel/Restart")); })
        .Then(
            "Restart brings back the start page and no match",
            [] { return Playing() && Showing("StartPage")() && !GuyGameRunning(); }, {}, 2 * kFps)
        .After("the new scene had a moment", 20, [&] { script.Key(SDL_SCANCODE_ESCAPE, 2); })
        .Then(
            "Esc pauses on the start page", [] { return Paused() && OnMenu("Panel/Quit"); },
            [&] {
                quitAt = script.frame();
                script.Click(MenuCentre("Panel/Quit"));
            })
        .After("Quit had its time", 30);
    PlayScript(script);
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;

    ASSERT_GT(quitAt, 0) << "never: " << script.stuck;
    EXPECT_LT(last - quitAt, 10) << "the run went on after Quit";
}

// A gamepad's button going down and, a frame later, up, as SDL's game controller sends them.
void PushPad(Script& script, SDL_GameControllerButton button) {
    const auto push = [button](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = static_cast<Uint8>(button);
        e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    script.Later(0, [push] { push(SDL_CONTROLLERBUTTONDOWN); });
    script.Later(1, [push] { push(SDL_CONTROLLERBUTTONUP); });
}

TEST_F(ScreensTest, AGamepadPausesWithBackWalksTheMenuWithItsPadAndResumesWithB) {
    Script script;
    std::map<std::string, float> volume;
    std::map<std::string, int> mute;
    const auto Note = [&](const std::string& what) {
        volume[what] = StoredVolume();
        mute[what] = StoredMute();
    };
    const auto pad = [&](SDL_GameControllerButton button) {
        return [&script, button] { PushPad(script, button); };
    };
    bool started = false;
    script.each = [&](int) { started = started || GuyGameRunning(); };
    script.Then("the start page shows", Showing("StartPage"), pad(SDL_CONTROLLER_BUTTON_BACK))
        .Then("Back pauses", Paused, pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kFps)
        .After("down: Restart", 4, pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN))
        .After("down: the volume", 4, pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
        .After("right raises it", 4,
               [&] {
                   Note("right");
                   PushPad(script, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
               })
        .After("down: Mute", 4, pad(SDL_CONTROLLER_BUTTON_A))
        .After("A flips it", 4,
               [&] {
                   Note("a on mute");
                   PushPad(script, SDL_CONTROLLER_BUTTON_B);
               })
        .Then("B resumes", Playing, pad(SDL_CONTROLLER_BUTTON_BACK), kFps)
        .Then("Back pauses again", Paused, pad(SDL_CONTROLLER_BUTTON_BACK), kFps)
        .Then("and Back resumes", Playing, {}, kFps);
    PlayScript(script);
    SKIP_WITHOUT_A_WINDOW(status);
    ASSERT_EQ(status, 0) << why;

    EXPECT_TRUE(script.stuck.empty()) << "never: " << script.stuck;
    EXPECT_NEAR(volume["right"], 0.9f, 0.01f) << "Right on the volume adds a tenth to 0.8";
    EXPECT_EQ(mute["right"], -1);
    EXPECT_EQ(mute["a on mute"], 1);
    EXPECT_FALSE(started) << "the pad's A pressed the start page's button under the menu";
}

}  // namespace
