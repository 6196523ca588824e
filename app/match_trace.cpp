#include "app/match_trace.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "game/guys/player_body.h"
#include "game/guys/score_hole.h"
#include "game/match/level_controller.h"
#include "toolkit/core/event_manager.h"
#include "toolkit/scoring/score_manager.h"

namespace app {

namespace {

using Host = Korvel::SingletonState<PlayerStateType, Korvel::NormalStateBase<PlayerBody>>;

// Three decimals, and never "-0.000": the same run must give the same bytes, and a value
// that rounds to zero from below would otherwise print differently from one from above.
std::string Fixed(double v) {
    std::string s = fmt::format("{:.3f}", v);
    if (s == "-0.000") s = "0.000";
    return s;
}

std::string Quoted(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class E>
std::string StateName(int value) {
    return Quoted(std::string(engine::EnumName(static_cast<E>(value))));
}

// The registry of the scene, without making one appear where there is none.
Korvel::ScoreManager* Scores() {
    return Korvel::ScoreManager::instance.Get();
}

}  // namespace

void MatchTrace::Awake() {
    origin_ = engine::Time::time();
    const engine::Ref<MatchTrace> self(this);
    current_ = self;
    // The hooks are static and outlive a world reset, which runs no OnDestroy: they check
    // that this trace is still there.
    Host::Recorded = [self](Host& host, PlayerStateType from, PlayerStateType to) {
        MatchTrace* trace = self.Get();
        if (auto* guy = dynamic_cast<PlayerBody*>(&host); trace && guy)
            trace->StateRecorded(*guy, static_cast<int>(from), static_cast<int>(to), false);
    };
    PlayerBody::NpcRecorded = [self](PlayerBody& guy, NpcStateType from, NpcStateType to) {
        if (MatchTrace* trace = self.Get())
            trace->StateRecorded(guy, static_cast<int>(from), static_cast<int>(to), true);
    };
    ScoreHole::Delivered = [self](PlayerBody& carrier, PlayerBody& carried, int32_t points) {
        if (MatchTrace* trace = self.Get())
            trace->Write(fmt::format("\"deliver\",\"carrier\":{},\"carried\":{},\"points\":{}",
                                     trace->Number(carrier), trace->Number(carried), points));
    };
    Korvel::EventManager::GameType.Add(this, &MatchTrace::GameType);
    Korvel::EventManager::ScoreChange.Add(this, &MatchTrace::ScoreChanged);
    Korvel::EventManager::ScorePlayerChange.Add(this, &MatchTrace::RowsJoined);
}

void MatchTrace::OnDestroy() {
    Flush();
    // A later trace has the hooks now.
    if (current_.Get() != this) return;
    Host::Recorded = nullptr;
    PlayerBody::NpcRecorded = nullptr;
    ScoreHole::Delivered = nullptr;
}

void MatchTrace::NewScene() {
    Flush();
    guys_.clear();
    rows_.clear();
}

int MatchTrace::GuyNumber(const PlayerBody& guy) const {
    for (size_t i = 0; i < guys_.size(); ++i)
        if (guys_[i].body.Get() == &guy) return static_cast<int>(i);
    return -1;
}

int MatchTrace::GuyNumber(const engine::Transform& guy) const {
    for (size_t i = 0; i < guys_.size(); ++i)
        if (const PlayerBody* body = guys_[i].body.Get(); body && &body->transform() == &guy)
            return static_cast<int>(i);
    return -1;
}

int MatchTrace::Number(PlayerBody& guy) {
    if (const int n = GuyNumber(guy); n >= 0) return n;
    // A guy that appears while another's join is held back: that one's join never came.
    Flush();
    guys_.push_back({&guy});
    holding_ = static_cast<int>(guys_.size()) - 1;
    return holding_;
}

void MatchTrace::Write(const std::string& fields) {
    const std::string line =
        "{\"t\":" + Fixed(engine::Time::time() - origin_) + ",\"event\":" + fields + "}\n";
    if (holding_ >= 0)
        held_ += line;
    else if (out)
        *out << line;
}

void MatchTrace::Flush() {
    if (holding_ < 0) return;
    WriteJoin();
}

void MatchTrace::WriteJoin() {
    const int n = holding_;
    holding_ = -1;
    const PlayerBody* guy = guys_[static_cast<size_t>(n)].body.Get();
    int born = -1;
    if (const LevelController* level = LevelController::instance.Get(); level && guy)
        if (const engine::Transform* root = guy->transform().parent())
            if (auto it = level->bornIndex.find(root->handleId()); it != level->bornIndex.end())
                born = it->second;
    Write(fmt::format("\"join\",\"guy\":{},\"name\":{},\"npc\":{},\"bornPlace\":{}", n,
                      Quoted(guy ? guy->gameObject().name() : std::string()),
                      guy && guy->NPC ? "true" : "false", born));
    if (out) *out << held_;
    held_.clear();
}

void MatchTrace::StateRecorded(PlayerBody& guy, int from, int to, bool npc) {
    const int n = Number(guy);
    Guy& entry = guys_[static_cast<size_t>(n)];
    if (npc) {
        const bool first = !entry.npcSeen;
        entry.npcSeen = true;
        Write(fmt::format("\"npc\",\"guy\":{},\"from\":{},\"to\":{}", n,
                          first ? Quoted("creation") : StateName<NpcStateType>(from),
                          StateName<NpcStateType>(to)));
        return;
    }
    // The host reports its first, forced entry as a switch to the state it already holds.
    const bool first = !entry.stateSeen;
    entry.stateSeen = true;
    Write(fmt::format("\"state\",\"guy\":{},\"from\":{},\"to\":{}", n,
                      first ? Quoted("creation") : StateName<PlayerStateType>(from),
                      StateName<PlayerStateType>(to)));
    // At the end of a match every guy passes through Idle on its way to Wait, the dead
    // too, out of the arena: only a switch while the match runs is a rebirth.
    if (running_ && static_cast<PlayerStateType>(from) == PlayerStateType::Dead &&
        static_cast<PlayerStateType>(to) == PlayerStateType::Idle) {
        const engine::Vector3 p = guy.transform().position();
        Write(fmt::format("\"reborn\",\"guy\":{},\"position\":[{},{},{}]", n, Fixed(p.x),
                          Fixed(p.y), Fixed(p.z)));
    }
}

void MatchTrace::ScoreChanged() {
    const Korvel::ScoreManager* scores = Scores();
    if (!scores) return;
    for (const Korvel::PlayerScoreRow& row : scores->Players()) {
        KnownRow* known = nullptr;
        for (KnownRow& k : rows_)
            if (k.guy == row->player) known = &k;
        if (!known) {
            rows_.push_back({row->player, row->score});
            continue;
        }
        if (known->score == row->score) continue;
        const int64_t add = static_cast<int64_t>(row->score) - known->score;
        known->score = row->score;
        const int n = row->player ? GuyNumber(*row->player) : -1;
        Write(fmt::format("\"score\",\"guy\":{},\"add\":{},\"score\":{}", n, add, row->score));
    }
}

void MatchTrace::RowsJoined() {
    const Korvel::ScoreManager* scores = Scores();
    if (!scores) return;
    for (const Korvel::PlayerScoreRow& row : scores->Players()) {
        bool known = false;
        for (const KnownRow& k : rows_) known = known || k.guy == row->player;
        if (!known) rows_.push_back({row->player, row->score});
        // The held-back guy has its name now.
        if (holding_ >= 0 && row->player && GuyNumber(*row->player) == holding_) WriteJoin();
    }
}

void MatchTrace::GameType(bool running) {
    running_ = running;
    Flush();
    if (!running) {
        Write("\"match\",\"running\":false");
        return;
    }
    // The level controller sits on the root of the level built for this match; the level
    // is named as its template is, without the suffix every instance gets.
    const LevelController* level = LevelController::instance.Get();
    std::string name = level ? level->gameObject().name() : std::string();
    if (constexpr std::string_view clone = "(Clone)"; name.ends_with(clone))
        name.resize(name.size() - clone.size());
    Write("\"match\",\"running\":true,\"level\":" + Quoted(name));
    nextPositions_ = engine::Time::time() - origin_ + 1;
}

void MatchTrace::LateUpdate() {
    // A little slack: a sum of frame steps lands a hair either side of a whole second.
    if (!running_ || engine::Time::time() - origin_ < nextPositions_ - 1e-4) return;
    nextPositions_ += 1;
    WritePositions();
}

void MatchTrace::WritePositions() {
    std::string guys;
    for (size_t i = 0; i < guys_.size(); ++i) {
        const PlayerBody* guy = guys_[i].body.Get();
        if (!guy || !guy->gameObject().activeInHierarchy()) continue;
        const engine::Vector3 p = guy->transform().position();
        const engine::Vector3 h = guy->hips ? guy->hips->position() : p;
        if (!guys.empty()) guys += ',';
        guys += fmt::format("{{\"guy\":{},\"position\":[{},{},{}],\"hips\":[{},{},{}]}}", i,
                            Fixed(p.x), Fixed(p.y), Fixed(p.z), Fixed(h.x), Fixed(h.y), Fixed(h.z));
    }
    Write("\"pos\",\"guys\":[" + guys + "]");
}

void MatchTrace::WriteEnd() {
    Flush();
    std::string ranking, points;
    if (const Korvel::ScoreManager* scores = Scores()) {
        for (const Korvel::PlayerScoreRow& row : scores->TopList()) {
            if (!ranking.empty()) {
                ranking += ',';
                points += ',';
            }
            ranking += std::to_string(row->player ? GuyNumber(*row->player) : -1);
            points += std::to_string(row->score);
        }
    }
    Write("\"end\",\"ranking\":[" + ranking + "],\"scores\":[" + points + "]");
}

}  // namespace app
