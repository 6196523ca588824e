#pragma once
// One analytics event as the providers receive it, and the JSON line it is stored as:
//
//   {"time":"2025-03-01T09:30:12.345Z","session":"9f1c…","event":"GameFinished",
//    "level":"Ring","score":3,"completion":true,"properties":{}}
//
// Every line has these seven keys, in this order, with null for what the event does not
// carry; a custom event given a type adds "type" after them.

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace engine::sdk {

struct EventRecord {
    std::string time;     ///< when it was reported, UTC (UtcTimestamp)
    std::string session;  ///< the session it was reported in
    std::string event;    ///< "GameStarted", "GameFinished" or a custom event's name
    std::optional<std::string> level;
    std::optional<double> score;
    std::optional<bool> completion;
    nlohmann::json properties = nlohmann::json::object();
    std::optional<std::string> type;  ///< a custom event's type
};

// ISO 8601 in UTC with milliseconds, "2025-03-01T09:30:12.345Z": the same text whatever
// the machine's locale or time zone, and sortable as text.
std::string UtcTimestamp(std::chrono::system_clock::time_point when);

// The record as one line of JSON, without the newline. Text that is not valid UTF-8 is
// written with replacement characters rather than refused: an event is never lost to it.
std::string ToJsonLine(const EventRecord& record);

}  // namespace engine::sdk
