#include "app/headless.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/analytics_run.h"
#include "app/autopilot.h"
#include "app/input_tape.h"
#include "app/match_trace.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/graph/events.h"
#include "engine/input/input.h"
#include "engine/input/scripted_joystick.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/match/game_manager.h"
#include "game/match/level_controller.h"
#include "game/match/level_setting.h"
#include "game/match/score_view.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/hud/ui_timer_view.h"
#include "toolkit/movement/player_character_input_manager.h"
#include "toolkit/scoring/score_manager.h"
#include "toolkit/scoring/user_names.h"

namespace app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The pause before each action a player would take, in frames (one second).
constexpr int kActionDelay = 60;
// How long the start page and the result page may take to react to their event.
constexpr int kReactFrames = 5 * 60;
// Beyond its clock, how long a match may run before the run gives up on it.
constexpr double kEndGrace = 30;

// A preference store of the run's own, in memory: the machine's file is neither read nor
// written (nor moved aside when corrupt), and no temporary folder is needed. The store it
// replaces, or none if none was opened yet, is put back after.
class PrivatePrefs {
  public:
    // Starting from `initial`, a JSON object of key to number or text.
    explicit PrivatePrefs(const std::string& initial)
        : previous_(engine::Prefs::Swap(std::make_unique<engine::PrefsStore>())) {
        const nlohmann::json values = nlohmann::json::parse(initial, nullptr, false);
        if (!values.is_object()) return;
        for (const auto& [key, value] : values.items()) {
            if (value.is_number_integer())
                engine::Prefs::SetInt(key, value.get<int>());
            else if (value.is_number())
                engine::Prefs::SetFloat(key, value.get<float>());
            else if (value.is_string())
                engine::Prefs::SetString(key, value.get<std::string>());
        }
    }
    ~PrivatePrefs() { engine::Prefs::Swap(std::move(previous_)); }
    PrivatePrefs(const PrivatePrefs&) = delete;
    PrivatePrefs& operator=(const PrivatePrefs&) = delete;

  private:
    std::unique_ptr<engine::PrefsStore> previous_;
};

// The page under the UI root that hears the runner's events.
engine::GameObject* Page(const char* name) {
    engine::GameObject* ui = engine::World::Get().Find("UIMapNew");
    if (!ui) return nullptr;
    engine::Transform* page = Korvel::KorvelExtensions::FindChildByName(ui->transform(), name);
    return page ? &page->gameObject() : nullptr;
}

std::string TextOf(const engine::Ref<engine::Text>& text) {
    return text ? text->text() : std::string();
}

// Plays the flow, one action a second after the scene starts and after each result, as a
// person would press the buttons. It lives on the run's own object, made before the scene,
// so it hears the hub before anything of the scene and updates first in each frame.
class Director : public engine::Component, public engine::FrameSystem {
  public:
    const HeadlessOptions* options = nullptr;
    MatchTrace* trace = nullptr;
    Autopilot* pilot = nullptr;
    HeadlessResult* result = nullptr;
    double origin = 0;
    bool done = false;
    // With a tape: the frame being stepped, and the stick it points the input manager at.
    const TapeFrame* tapeFrame = nullptr;
    engine::ScriptedJoystick* tapeStick = nullptr;

    void Awake() override {
        Korvel::EventManager::GameType.Add(this, &Director::GameType);
        engine::World::Get().AddSystem(this);
    }
    void OnDestroy() override { engine::World::Get().RemoveSystem(this); }

    void OnSceneLoaded(engine::Scene&) override {
        if (trace) trace->NewScene();
        if (pilot) pilot->Attach();
        if (tapeStick)
            if (auto* manager = Korvel::PlayerCharacterInputManager::instance.Get())
                manager->joystick = tapeStick;
        phase_ = Phase::Starting;
        frames_ = 0;
    }

    void Update() override {
        if (done) return;
        ++frames_;
        // What the recorded run's runner pressed in this frame, here where it pressed.
        if (tapeFrame)
            for (const auto& [page, event] : tapeFrame->sends) Send(page.c_str(), event.c_str());
        // A person takes the time they like: only the autopilot's run is watched for stalls.
        if (!Autoplayed()) return;
        switch (phase_) {
            case Phase::Starting:
                if (frames_ == kActionDelay && !tapeFrame) Send("StartPage", "Start");
                if (frames_ > kActionDelay + kReactFrames)
                    Fail("the start page did not start the match on \"Start\"");
                break;
            case Phase::Running:
                if (Now() - startTime_ > matchLength_ + kEndGrace)
                    Fail(fmt::format("the match did not end {} s after its start", matchLength_));
                break;
            case Phase::Over:
                if (frames_ == kActionDelay) {
                    if (!tapeFrame) Send("ResultPage", "Next");
                    // A level rebuilt in place waits from here; a reload starts the wait
                    // again from the new scene's start.
                    phase_ = Phase::Starting;
                    frames_ = 0;
                }
                break;
        }
    }

    // The buttons a person pressed in the recorded frame, in the systems' update step where
    // the window's keys press them (this system comes right after the window's screens).
    void OnUpdate(float) override {
        if (done || !tapeFrame) return;
        for (const std::string& path : tapeFrame->clicks) Click(path);
    }

    void LateUpdate() override {
        if (!ending_) return;
        ending_ = false;
        if (trace) trace->WriteEnd();
        MatchResult& match = result->matches.emplace_back(Collect());
        match.startTime = startTime_;
        match.endTime = Now();
        if (++result->matchesPlayed >= options->matches && Autoplayed()) done = true;
    }

  private:
    enum class Phase { Starting, Running, Over };

    // Whether the autopilot's runner drives the flow (or did, in the run a tape recorded).
    bool Autoplayed() const {
        if (options->driver == Driver::Autopilot) return true;
        return options->driver == Driver::Tape && options->tape && !options->tape->header.person;
    }

    double Now() const { return engine::Time::time() - origin; }

    void GameType(bool running) {
        if (done) return;
        if (running) {
            phase_ = Phase::Running;
            startTime_ = Now();
            matchLength_ = options->matchSeconds;
            if (matchLength_ <= 0)
                if (const LevelController* level = LevelController::instance.Get();
                    level && level->setting)
                    matchLength_ = static_cast<float>(level->setting->levelTime) * 60.0f;
            return;
        }
        if (phase_ != Phase::Running) return;
        phase_ = Phase::Over;
        frames_ = 0;
        ending_ = true;
    }

    void Send(const char* page, const char* event) {
        engine::GameObject* target = Page(page);
        if (!target) {
            Fail(fmt::format("the scene has no object \"{}\" under \"UIMapNew\"", page));
            return;
        }
        if (options->record) options->record->Send(page, event);
        engine::graph::TriggerCustomEvent(*target, event);
        AfterPress();
    }

    // A button a person clicked in the recorded run: what it sent, pressed again.
    void Click(const std::string& path) {
        engine::GameObject* object = FindByPath(path);
        engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
        if (!button) {
            Fail(fmt::format("the replay clicks \"{}\", and the scene has no button there", path));
            return;
        }
        button->onClick().Invoke();
        AfterPress();
    }

    void AfterPress() {
        // The match's own clock was set up by the start; a shorter one replaces it.
        if (phase_ == Phase::Running && options->matchSeconds > 0)
            if (GameManager* manager = GameManager::instance.Get(); manager && manager->timerView)
                manager->timerView->SetUp(options->matchSeconds, [] {
                    if (LevelController* level = LevelController::instance.Get()) level->GameEnd();
                });
    }

    MatchResult Collect() const {
        MatchResult m;
        if (const Korvel::ScoreManager* scores = Korvel::ScoreManager::instance.Get()) {
            int place = 0;
            for (const Korvel::PlayerScoreRow& row : scores->TopList())
                m.leaderboard.push_back(
                    {++place, row->player ? row->player->gameObject().name() : std::string(),
                     row->score, row->deadTimes});
        }
        const std::vector<ScoreView*> views =
            engine::World::Get().FindObjectsByType<ScoreView>(true);
        if (!views.empty()) {
            m.ranking = TextOf(views.front()->ranking);
            m.score = TextOf(views.front()->score);
            m.bestScore = TextOf(views.front()->bestScore);
        }
        return m;
    }

    void Fail(std::string why) {
        result->status = 1;
        result->error = std::move(why);
        done = true;
    }

    Phase phase_ = Phase::Starting;
    int frames_ = 0;
    bool ending_ = false;
    double startTime_ = 0;
    float matchLength_ = 0;
};

// The build index of the scene to play; a scene outside the build list joins it at the end.
int SceneIndex(const std::string& scene) {
    engine::World& world = engine::World::Get();
    if (scene.empty()) {
        if (world.sceneCountInBuild() == 0) engine::RegisterBuildScenes();
        if (world.sceneCountInBuild() == 0)
            throw std::runtime_error("the build list names no scene");
        return 0;
    }
    const int index = world.sceneCountInBuild();
    world.SetBuildScene(index, scene, [scene](engine::Scene&) { engine::LoadSceneContent(scene); });
    return index;
}

}  // namespace

HeadlessResult RunHeadless(const HeadlessOptions& options) {
    HeadlessResult result;
    if (options.matches < 1) {
        result.status = 2;
        result.error = "at least one match must be played";
        return result;
    }
    // A caller that embeds the run (a test, a benchmark) may not have started the engine.
    engine::StartEngine();
    std::optional<PrivatePrefs> prefs;
    if (options.privatePrefs) prefs.emplace(options.prefs);
    AnalyticsRun analytics;
    // Whoever drives, the run starts where its seed says: a person's recorded game then
    // replays from the same draws and nicknames.
    engine::Random::InitState(options.seed);
    Database::UserNames::names = Database::UserNames::storedNames;
    Database::UserNames::nameList.clear();

    engine::World& world = engine::World::Get();
    engine::GameObject& run = world.CreateObject("Headless");
    world.DontDestroyOnLoad(run);
    const double origin = engine::Time::time();
    const uint64_t firstFrame = engine::Time::frameCount();

    // In this order: the trace hears each event before the director acts on it.
    MatchTrace* trace = nullptr;
    if (options.trace) {
        trace = &run.AddComponent<MatchTrace>();
        trace->out = options.trace;
    }
    // The same objects whoever drives, so that a replay builds the world its recording did.
    auto& stick = run.AddComponent<engine::ScriptedJoystick>();
    Autopilot& pilot = run.AddComponent<Autopilot>();
    Director& director = run.AddComponent<Director>();
    director.options = &options;
    director.trace = trace;
    director.pilot = options.driver == Driver::Autopilot ? &pilot : nullptr;
    director.result = &result;
    director.origin = origin;
    const bool taped = options.driver == Driver::Tape && options.tape;
    if (taped) {
        // The recorded stick of the frame being stepped, read at its input step.
        stick.script = [&director](float) {
            return director.tapeFrame ? director.tapeFrame->stick : engine::Vector2{0, 0};
        };
        director.tapeStick = &stick;
    }
    // Which buttons the player clicks, for the tape.
    if (options.record)
        engine::Button::Clicked = [record = options.record](engine::Button& button) {
            record->Click(ObjectPath(button.transform()));
        };

    // A content error logged on the way (a level that could not be built, a manager
    // missing what it needs) ends the run with it: what would follow is a broken match.
    std::string logged;
    const int errors = engine::Log::AddSink([&logged](const engine::LogEntry& entry) {
        if (entry.level == engine::LogLevel::Error && logged.empty())
            logged = engine::Log::StripMarkup(entry.text);
    });
    size_t reported = 0;
    try {
        // A person's window reports to the player's history, which the executable opened.
        if (options.driver != Driver::Person) analytics.StartRun(options.analytics);
        world.LoadSceneNow(SceneIndex(options.scene));
        if (std::string refused = ApplyPlayChoice(options.play); !refused.empty()) {
            result.status = 2;
            result.error = std::move(refused);
            director.done = true;
        }
        for (size_t frame = 0; !director.done; ++frame) {
            float seconds = options.frameSeconds ? options.frameSeconds() : kFrame;
            if (taped) {
                if (frame >= options.tape->frames.size()) break;
                director.tapeFrame = &options.tape->frames[frame];
                seconds = director.tapeFrame->dt;
                if (director.tapeFrame->jump) {
                    engine::Input::QueueKeyDown(engine::KeyCode::Space);
                    engine::Input::QueueKeyUp(engine::KeyCode::Space);
                }
            }
            if (options.record) options.record->BeginFrame();
            world.Frame(seconds);
            if (options.record)
                options.record->Input(seconds, PlayerStick(),
                                      engine::Input::GetKeyDown(engine::KeyCode::Space));
            for (; reported < result.matches.size(); ++reported)
                if (options.report)
                    PrintMatch(*options.report, static_cast<int>(reported) + 1,
                               result.matches[reported]);
            // A person's window plays on, as the game always has.
            if (!logged.empty() && options.driver != Driver::Person) {
                result.status = 1;
                result.error = logged;
                break;
            }
            if (options.afterFrame && !options.afterFrame()) break;
            if (taped) {
                // What the window did after the frame: its pause menu.
                if (director.tapeFrame->pause)
                    engine::Time::timeScale(*director.tapeFrame->pause ? 0.0f : 1.0f);
                if (director.tapeFrame->restart) RestartMatch();
            }
        }
    } catch (const std::exception& e) {
        result.status = 1;
        result.error = e.what();
    }
    if (taped) engine::Time::timeScale(1);
    if (options.record) engine::Button::Clicked = nullptr;
    // The next run of the process chooses for itself.
    LevelController::guyCount = 0;
    engine::Log::RemoveSink(errors);
    result.seconds = engine::Time::time() - origin;
    result.frames = engine::Time::frameCount() - firstFrame;
    world.DestroyImmediate(run);
    // Nothing of the run is left to act later: a pending rebirth would fire into the next
    // run of the process, and a hole left registered would change its rivals' draws.
    engine::TweenService::Get().KillAll(false);
    // One at a time: a hook run by one destruction may take other objects with it.
    for (std::vector<engine::GameObject*> roots;
         !(roots = world.activeScene().GetRootGameObjects()).empty();)
        world.DestroyImmediate(*roots.front());
    return result;
}

void RestartMatch() {
    engine::Time::timeScale(1);
    // As the result page's "Next" does on a reload: nothing of the match goes on.
    engine::TweenService::Get().KillAll(false);
    engine::World& world = engine::World::Get();
    world.LoadScene(world.activeScene().buildIndex());
}

std::string ObjectPath(const engine::Transform& t) {
    std::string path = t.gameObject().name();
    for (const engine::Transform* up = t.parent(); up; up = up->parent())
        path = up->gameObject().name() + "/" + path;
    return path;
}

engine::GameObject* FindByPath(const std::string& path) {
    const size_t slash = path.find('/');
    engine::GameObject* root = engine::World::Get().Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Transform* at = &root->transform();
    for (size_t from = slash + 1; at;) {
        const size_t next = path.find('/', from);
        const std::string name = path.substr(from, next == std::string::npos ? next : next - from);
        engine::Transform* child = nullptr;
        for (int i = 0; i < at->childCount() && !child; ++i)
            if (at->GetChild(i).gameObject().name() == name) child = &at->GetChild(i);
        at = child;
        if (next == std::string::npos) break;
        from = next + 1;
    }
    return at ? &at->gameObject() : nullptr;
}

engine::Vector2 PlayerStick() {
    const Korvel::PlayerCharacterInputManager* manager =
        Korvel::PlayerCharacterInputManager::instance.Get();
    const engine::Joystick* joystick = manager ? manager->joystick.Get() : nullptr;
    return joystick ? joystick->Direction() : engine::Vector2{0, 0};
}

void PrintMatch(std::ostream& out, int number, const MatchResult& match) {
    out << fmt::format("Match {} ({:.1f} s to {:.1f} s)\n", number, match.startTime, match.endTime);
    out << fmt::format("  {:>5}  {:<24} {:>5}  {:>6}\n", "place", "name", "score", "deaths");
    for (const LeaderboardRow& row : match.leaderboard)
        out << fmt::format("  {:>5}  {:<24} {:>5}  {:>6}\n", row.place, row.name, row.score,
                           row.deaths);
    out << fmt::format("  result: {} | score {} | best {}\n", match.ranking, match.score,
                       match.bestScore);
}

}  // namespace app
