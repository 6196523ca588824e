/*
 * Turns a match trace into statistics while it is being written, and those statistics into JSON
 * and back. Text put into the stream reaches a buffer that forwards it and parses each completed
 * line; join, score, deliver and match lines build up state, and an end line packs that state into
 * a finished record. Matches copies the records and adds the seed, the match number and the deaths
 * from the run's result, so it belongs after the run. The JSON functions work on the records
 * alone.
 */
#include "app/match_stats.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <streambuf>

namespace app {

using Json = nlohmann::ordered_json;

// Whole lines of the trace, parsed as they are completed; every byte goes on unchanged.
class TraceStats::Lines : public std::streambuf {
  public:
    explicit Lines(std::ostream* next) : next_(next) {}

    // Finished records in the order of their end lines; Matches pairs them with the run's results
    // by this index.
    std::vector<MatchStats> ended;

  protected:
    // No put area is ever set, so a character written singly lands here and takes the same path as
    // a block.
    int overflow(int c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }
    // A write may stop mid-line or span several lines. The unfinished tail waits in line_ for a
    // later write, so text is parsed only once its newline arrives.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (next_) next_->write(s, n);
        for (std::streamsize i = 0; i < n; ++i) {
            if (s[i] != '\n') {
                line_.push_back(s[i]);
                continue;
            }
            Line(line_);
            line_.clear();
        }
        return n;
    }
    // A failed flush of the next stream is reported as -1, which makes the outer stream's own
    // flush fail too.
    int sync() override { return next_ && !next_->flush() ? -1 : 0; }

  private:
    struct Known {
        std::string name;
        bool npc = true;
    };
    struct Counts {
        int knocks = 0, deliveries = 0;
    };
    // A score line whose meaning is still open: the next event decides whether it was a knock-down
    // or a delivery's points.
    struct Pending {
        int guy = 0;
        int64_t add = 0;
    };

    void Line(const std::string& text) {
        // With exceptions off, malformed text gives a discarded value, which is not an object, so
        // such a line is skipped and leaves a pending score untouched.
        const Json line = Json::parse(text, nullptr, false);
        if (!line.is_object() || !line.contains("event")) return;
        const std::string event = line.value("event", "");
        const double t = line.value("t", 0.0);
        if (event == "deliver") {
            const int carrier = line.value("carrier", -1);
            // The delivery's own score line was the one before it.
            if (pending_ && pending_->guy == carrier && pending_->add == line.value("points", 0))
                pending_.reset();
            // A score still pending here belongs to another guy or has other points, so it was a
            // knock-down. Example: guy 2 scores 1, then guy 0 delivers for 3; guy 2 gets a knock
            // and guy 0 a delivery.
            ResolvePending();
            if (running_) ++counts_[carrier].deliveries;
            return;
        }
        // Any event other than a delivery settles the open score. This must come before the
        // branches: a new score would overwrite it, and an end line would report without it.
        ResolvePending();
        if (event == "join") {
            const int guy = line.value("guy", -1);
            // Joined guys are kept from match to match; a later join with the same number replaces
            // the entry.
            if (guy >= 0) known_[guy] = {line.value("name", ""), line.value("npc", true)};
        } else if (event == "score") {
            if (running_ && line.value("add", int64_t{0}) > 0)
                pending_ = Pending{line.value("guy", -1), line.value("add", int64_t{0})};
        } else if (event == "match") {
            running_ = line.value("running", false);
            if (running_) {
                level_ = line.value("level", "");
                start_ = t;
                // Drops whatever was counted before this start, so each match begins from zero.
                counts_.clear();
            } else {
                end_ = t;
            }
        } else if (event == "end") {
            End(line, t);
        }
    }

    void ResolvePending() {
        if (!pending_) return;
        ++counts_[pending_->guy].knocks;
        pending_.reset();
    }

    void End(const Json& line, double t) {
        MatchStats m;
        m.level = level_;
        // If the match was already stopped, the stop time counts, not the later end line. Started
        // at 10, stopped at 70, end line at 75: 60 seconds.
        m.seconds = (running_ ? t : end_) - start_;
        const Json ranking = line.value("ranking", Json::array());
        const Json scores = line.value("scores", Json::array());
        // Every joined guy gets an entry, even with no counts or rank; the map's order sorts them
        // by number.
        for (const auto& [guy, known] : known_) {
            GuyStats g;
            g.guy = guy;
            g.name = known.name;
            g.npc = known.npc;
            if (const auto c = counts_.find(guy); c != counts_.end()) {
                g.knocks = c->second.knocks;
                g.deliveries = c->second.deliveries;
            }
            // ranking and scores run in parallel, best first. With ranking [2, 0, 1] and scores
            // [5, 3, 1], guy 0 is found at index 1: place 2, score 3.
            for (size_t i = 0; i < ranking.size(); ++i)
                if (ranking[i].is_number_integer() && ranking[i].get<int>() == guy) {
                    g.place = static_cast<int>(i) + 1;
                    if (i < scores.size() && scores[i].is_number_integer())
                        g.score = scores[i].get<int32_t>();
                }
            // Takes the first ranked guy that is not an npc, by guy number; it stays 0 if there is
            // none.
            if (!g.npc && m.playerPlace == 0) m.playerPlace = g.place;
            m.guys.push_back(std::move(g));
        }
        counts_.clear();
        ended.push_back(std::move(m));
    }

    std::ostream* next_;
    std::string line_;
    std::map<int, Known> known_;
    std::map<int, Counts> counts_;
    std::optional<Pending> pending_;
    bool running_ = false;
    std::string level_;
    double start_ = 0, end_ = 0;
};

// The stream is built on the buffer, so lines_ has to be declared before stream_; destruction then
// runs the other way round, stream first.
TraceStats::TraceStats(std::ostream* next)
    : lines_(std::make_unique<Lines>(next)),
      stream_(std::make_unique<std::ostream>(lines_.get())) {}

// Defined here because destroying the unique_ptr needs the complete Lines type, which the header
// only declares.
TraceStats::~TraceStats() = default;

std::ostream& TraceStats::stream() {
    return *stream_;
}

std::vector<MatchStats> TraceStats::Matches(const HeadlessResult& result, uint64_t seed) const {
    // Works on a copy, so the collected records stay as they were and a later call can use another
    // result or seed.
    std::vector<MatchStats> matches = lines_->ended;
    for (size_t i = 0; i < matches.size(); ++i) {
        matches[i].seed = seed;
        matches[i].match = static_cast<int>(i) + 1;
        // A match without a counterpart in the result keeps its deaths at 0, as does a guy whose
        // name is on no row.
        if (i >= result.matches.size()) continue;
        for (GuyStats& guy : matches[i].guys)
            for (const LeaderboardRow& row : result.matches[i].leaderboard)
                if (row.name == guy.name) guy.deaths = row.deaths;
    }
    return matches;
}

namespace {

Json GuyJson(const GuyStats& g) {
    return Json{{"guy", g.guy},       {"name", g.name},     {"npc", g.npc},
                {"score", g.score},   {"knocks", g.knocks}, {"deliveries", g.deliveries},
                {"deaths", g.deaths}, {"place", g.place}};
}

Json MatchObject(const MatchStats& m) {
    Json guys = Json::array();
    for (const GuyStats& g : m.guys) guys.push_back(GuyJson(g));
    return Json{{"seed", m.seed},
                {"match", m.match},
                {"level", m.level},
                {"seconds", m.seconds},
                {"playerPlace", m.playerPlace},
                {"guys", std::move(guys)}};
}

// The value at `key` of `object`, or a refusal naming it.
template <class T>
T Field(const Json& object, const char* key, const char* where) {
    // On a value that is not an object, find gives end(), so a stray number among the guys is also
    // refused as lacking the key.
    const auto it = object.find(key);
    if (it == object.end())
        throw std::runtime_error(std::string(where) + " has no \"" + key + "\"");
    try {
        return it->template get<T>();
    } catch (const Json::exception&) {
        throw std::runtime_error(std::string(where) + ": \"" + key + "\" is " + it->type_name() +
                                 ", of the wrong type");
    }
}

Json Spread(const std::vector<double>& values) {
    // Without values there is no mean to divide for and no smallest element to dereference, so all
    // four are 0.
    if (values.empty()) return Json{{"mean", 0.0}, {"sd", 0.0}, {"min", 0.0}, {"max", 0.0}};
    double sum = 0;
    for (double v : values) sum += v;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    // Divides by n - 1. For 2 and 4 the mean is 3 and the squares sum to 2, so sd is the root of 2
    // / 1, about 1.41.
    const double sd =
        values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
    return Json{{"mean", mean},
                {"sd", sd},
                {"min", *std::min_element(values.begin(), values.end())},
                {"max", *std::max_element(values.begin(), values.end())}};
}

}  // namespace

std::string MatchJson(const MatchStats& match) {
    return MatchObject(match).dump();
}

MatchStats MatchFromJson(const std::string& text) {
    const Json object = Json::parse(text, nullptr, false);
    if (!object.is_object()) throw std::runtime_error("a match is not a JSON object");
    MatchStats m;
    m.seed = Field<uint64_t>(object, "seed", "a match");
    m.match = Field<int>(object, "match", "a match");
    m.level = Field<std::string>(object, "level", "a match");
    m.seconds = Field<double>(object, "seconds", "a match");
    m.playerPlace = Field<int>(object, "playerPlace", "a match");
    for (const Json& g : Field<Json>(object, "guys", "a match")) {
        GuyStats guy;
        guy.guy = Field<int>(g, "guy", "a guy");
        guy.name = Field<std::string>(g, "name", "a guy");
        guy.npc = Field<bool>(g, "npc", "a guy");
        guy.score = Field<int32_t>(g, "score", "a guy");
        guy.knocks = Field<int>(g, "knocks", "a guy");
        guy.deliveries = Field<int>(g, "deliveries", "a guy");
        guy.deaths = Field<int32_t>(g, "deaths", "a guy");
        guy.place = Field<int>(g, "place", "a guy");
        m.guys.push_back(std::move(guy));
    }
    return m;
}

std::string StatsJson(const std::vector<MatchStats>& matches) {
    Json list = Json::array();
    std::vector<double> scores, playerScores, deliveries, knocks;
    std::map<int, int> places;
    int won = 0;
    for (const MatchStats& m : matches) {
        list.push_back(MatchObject(m));
        int delivered = 0, knocked = 0;
        for (const GuyStats& g : m.guys) {
            scores.push_back(g.score);
            if (!g.npc) playerScores.push_back(g.score);
            delivered += g.deliveries;
            knocked += g.knocks;
        }
        const double minutes = m.seconds / 60.0;
        // Each match gives one rate, whatever its length: 6 deliveries in 90 seconds are 6 / 1.5 =
        // 4 per minute. A match of no length counts as 0 rather than dividing by zero.
        deliveries.push_back(minutes > 0 ? delivered / minutes : 0.0);
        knocks.push_back(minutes > 0 ? knocked / minutes : 0.0);
        // Place 0 is counted too, so matches without a ranked player appear under "0".
        ++places[m.playerPlace];
        if (m.playerPlace == 1) ++won;
    }
    Json placeCounts = Json::object();
    // The int map is walked in numeric order and ordered_json keeps insertion order, so "10" comes
    // after "2".
    for (const auto& [place, count] : places) placeCounts[std::to_string(place)] = count;
    Json summary{
        {"matches", matches.size()},
        {"score", Spread(scores)},
        {"playerScore", Spread(playerScores)},
        {"deliveriesPerMinute", Spread(deliveries)},
        {"knockDownsPerMinute", Spread(knocks)},
        {"playerPlaces", std::move(placeCounts)},
        {"playerWinShare", matches.empty() ? 0.0 : static_cast<double>(won) / matches.size()}};
    Json all{{"matches", std::move(list)}, {"summary", std::move(summary)}};
    return all.dump(2) + "\n";
}

}  // namespace app
