/*
 * Turns analytics events into text: one function formats a time point, the other serialises a
 * finished record as a line of JSON.
 */
#include "engine/sdk/event_record.h"

#include <fmt/format.h>

namespace engine::sdk {

std::string UtcTimestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Floor, not truncation, so the remainder is never negative: 1 ms before 1970 gives
    // 1969-12-31T23:59:59.999Z.
    const sys_days day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<milliseconds>(when - day)};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                       clock.subseconds().count());
}

std::string ToJsonLine(const EventRecord& record) {
    // Ordered: a reader scanning the file by eye finds the same key in the same place.
    nlohmann::ordered_json line;
    line["time"] = record.time;
    line["session"] = record.session;
    line["event"] = record.event;
    // Presence decides, not value: a score of 0 or a completion of false is written as such, not
    // as null.
    line["level"] = record.level ? nlohmann::ordered_json(*record.level) : nullptr;
    line["score"] = record.score ? nlohmann::ordered_json(*record.score) : nullptr;
    line["completion"] = record.completion ? nlohmann::ordered_json(*record.completion) : nullptr;
    // Null or an array becomes {}, so this key holds an object whatever was set.
    line["properties"] = record.properties.is_object() ? nlohmann::ordered_json(record.properties)
                                                       : nlohmann::ordered_json::object();
    if (record.type) line["type"] = *record.type;
    // Indent -1 keeps the record on one line; line breaks inside strings are escaped.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace engine::sdk
