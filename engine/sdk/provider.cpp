/*
 * Delivers event records to local outputs: one provider appends JSON lines to a file or stream,
 * the other formats a log message. In the first, a null out_ means there is nowhere to write, and
 * warned_ limits failure reports to one.
 */
#include "engine/sdk/provider.h"

#include <fmt/format.h>

#include <system_error>

#include "engine/core/log.h"

namespace engine::sdk {

JsonLinesProvider::JsonLinesProvider(const std::filesystem::path& file) : file_(file) {
    std::error_code ignored;
    // A failure here is not reported by itself: opening the file then fails and gives the warning.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    owned_ = std::make_unique<std::ofstream>(file, std::ios::binary | std::ios::app);
    if (*owned_) {
        out_ = owned_.get();
        return;
    }
    warned_ = true;
    Log::Warning("Analytics events are not written: cannot open " + file.string());
}

JsonLinesProvider::JsonLinesProvider(std::ostream& out) : out_(&out) {}

void JsonLinesProvider::Send(const EventRecord& record) {
    if (!out_) return;
    *out_ << ToJsonLine(record) << '\n';
    // Flushing also brings buffered write errors into the stream state, which the next line tests.
    out_->flush();
    if (*out_ || warned_) return;
    warned_ = true;
    Log::Warning("Analytics events are not written: writing " +
                 (file_.empty() ? std::string("the events stream") : file_.string()) + " failed");
}

// Time and session are left out; absent optional fields and empty properties add nothing.
std::string LogProvider::Line(const EventRecord& record) {
    std::string line = "Analytics <color=#00FFFF>" + record.event + "</color>";
    if (record.level) line += " level \"" + *record.level + "\"";
    if (record.score) line += fmt::format(" score {}", *record.score);
    if (record.completion) line += *record.completion ? " completed" : " not completed";
    if (record.type) line += " type \"" + *record.type + "\"";
    if (record.properties.is_object() && !record.properties.empty())
        line +=
            " " + record.properties.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return line;
}

void LogProvider::Send(const EventRecord& record) {
    Log::Info(Line(record));
}

}  // namespace engine::sdk
