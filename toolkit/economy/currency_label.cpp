#include "toolkit/economy/currency_label.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "toolkit/core/korvel_plugins_extensions.h"

namespace Korvel::currency_detail {

std::optional<int32_t> ReadCount(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but not a plus; a plus is still a number to a reader.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

engine::Tween& LabelCounts::Stop(const engine::Text& label) {
    // Counts of labels destroyed since are over and go; their entries are not reused.
    std::erase_if(counts_, [](const auto& entry) { return !entry.second.IsActive(); });
    for (auto& [id, count] : counts_)
        if (id == label.handleId()) {
            count.Kill();
            return count;
        }
    return counts_.emplace_back(label.handleId(), engine::Tween{}).second;
}

engine::Tween CountLabel(LabelCounts& counts, engine::Text& label, int32_t to, float seconds) {
    engine::Tween& running = counts.Stop(label);
    const std::optional<int32_t> from = ReadCount(label.text());
    if (!from) {
        engine::Log::Warning(
            fmt::format("The label {} shows \"{}\", not a number: it shows {} "
                        "without counting",
                        label.gameObject().Path(), label.text(), to));
        label.text(std::to_string(to));
        running = {};
        return running;
    }
    // The count runs over a share from 0 to 1 rather than over the numbers themselves: a
    // float holds every integer only up to 2^24, and a wallet may hold more than that.
    const engine::Ref<engine::Text> text(label);
    const int64_t start = *from;
    const int64_t span = static_cast<int64_t>(to) - start;
    running = KorvelPluginsExtensions::DoCount(0, 1, seconds, [text, start, span](float share) {
        engine::Text* t = text.Get();
        if (!t) return;
        t->text(std::to_string(start + std::llround(static_cast<double>(span) * share)));
    });
    // Tied to the label, so a label destroyed mid-count ends it quietly.
    running.SetTarget(label.handleId());
    return running;
}

int32_t AddClamped(int32_t balance, int64_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(balance) + amount,
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

int32_t Income(int32_t amount) {
    if (amount == std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::max();
    return -amount;
}

}  // namespace Korvel::currency_detail
