/*
 * Turns game events into records and passes them to the providers of the current run. FromSettings
 * builds the provider list, Start installs it under a fresh session identifier, and each event
 * method fills a record through Record and gives it to Send. Providers and session live together
 * in one State, which Exchange swaps and Stop empties. With no providers the event methods return
 * before they build a record.
 */
#include "reporting/analytics_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <random>
#include <string>

#include "reporting/sarvo_settings.h"

namespace Plendix::Sarvo {

namespace {

// A float as the shortest decimal that reads back as it: 0.1f is stored as 0.1, not as the
// 0.10000000149 a plain widening to double would write.
// Both conversions ignore the C locale, which could make "0.1" read as 0.
double Widened(float value) {
    const std::string text = fmt::format("{}", value);
    // Starting from the plain widening leaves a usable value if the text does not parse, since
    // from_chars does not touch its output on failure.
    double out = value;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return out;
}

AnalyticsManager::Providers Build(const SarvoSettings& settings, const std::filesystem::path* file,
                                  std::ostream* stream) {
    AnalyticsManager::Providers out;
    for (const ProviderEntry& entry : settings.providers) {
        std::unique_ptr<engine::sdk::Provider> provider;
        switch (entry.kind) {
            case ProviderKind::JsonLines:
                // An empty path counts as no file. The FromSettings overloads pass either a path
                // or a stream, so with an empty path, or a null stream, provider stays null.
                if (file && !file->empty())
                    provider = std::make_unique<engine::sdk::JsonLinesProvider>(*file);
                else if (stream)
                    provider = std::make_unique<engine::sdk::JsonLinesProvider>(*stream);
                break;
            case ProviderKind::Log:
                provider = std::make_unique<engine::sdk::LogProvider>();
                break;
        }
        // Entries without a provider are dropped here, so the result can be shorter than the
        // settings' list but keeps its order.
        if (provider) out.push_back({std::move(provider), entry.reportsAs});
    }
    return out;
}

}  // namespace

AnalyticsManager& AnalyticsManager::Instance() {
    static AnalyticsManager manager;
    return manager;
}

AnalyticsManager::Providers AnalyticsManager::FromSettings(const SarvoSettings& settings,
                                                           const std::filesystem::path& events) {
    return Build(settings, &events, nullptr);
}

AnalyticsManager::Providers AnalyticsManager::FromSettings(const SarvoSettings& settings,
                                                           std::ostream* stream) {
    return Build(settings, nullptr, stream);
}

void AnalyticsManager::Start(Providers providers) {
    // The State that Exchange returns is discarded, which destroys the previous providers once the
    // new ones are in place.
    Exchange({std::move(providers), NewSessionId()});
}

AnalyticsManager::State AnalyticsManager::Exchange(State next) {
    // After the swap, next holds the former state, so the caller owns the old providers and can
    // hand them back later.
    std::swap(state_, next);
    return next;
}

void AnalyticsManager::Stop() {
    state_ = {};
}

std::string AnalyticsManager::NewSessionId() {
    std::random_device device;
    std::string id;
    // Padding each draw to 8 digits keeps the length fixed: 255 becomes 000000ff.
    for (int i = 0; i < 4; ++i) id += fmt::format("{:08x}", static_cast<uint32_t>(device()));
    return id;
}

// Reads the session from the current state, so an event belongs to the session running when it is
// reported. Level, score, completion and type are left for the calling event method to set.
engine::sdk::EventRecord AnalyticsManager::Record(
    std::string event, const std::optional<SarvoSDK::EventProperties>& properties) {
    engine::sdk::EventRecord record;
    record.time = engine::sdk::UtcTimestamp(std::chrono::system_clock::now());
    record.session = state_.session;
    record.event = std::move(event);
    if (properties)
        for (const auto& [key, value] : *properties) record.properties[key] = value;
    return record;
}

void AnalyticsManager::Send(const engine::sdk::EventRecord& record,
                            const std::vector<SarvoSDK::AnalyticsProvider>* only) {
    for (const Entry& entry : state_.providers) {
        // The filter matches what an entry reports as, not its kind, so several entries that
        // report alike all get the record.
        if (only && !only->empty() &&
            std::find(only->begin(), only->end(), entry.reportsAs) == only->end())
            continue;
        entry.provider->Send(record);
    }
}

void AnalyticsManager::GameStarted(const std::string& level,
                                   const std::optional<SarvoSDK::EventProperties>& properties) {
    if (state_.providers.empty()) return;
    engine::sdk::EventRecord record = Record(kGameStarted, properties);
    record.level = level;
    Send(record);
}

void AnalyticsManager::GameFinished(bool complete, float score,
                                    const std::optional<std::string>& level,
                                    const std::optional<SarvoSDK::EventProperties>& properties) {
    if (state_.providers.empty()) return;
    engine::sdk::EventRecord record = Record(kGameFinished, properties);
    record.level = level;
    record.score = Widened(score);
    record.completion = complete;
    Send(record);
}

void AnalyticsManager::CustomEvent(
    const std::string& name, const std::optional<SarvoSDK::EventProperties>& properties,
    const std::optional<std::string>& type,
    const std::optional<std::vector<SarvoSDK::AnalyticsProvider>>& only) {
    if (state_.providers.empty()) return;
    engine::sdk::EventRecord record = Record(name, properties);
    record.type = type;
    // The pointer leads into the caller's argument and is used only during this call; an absent
    // filter becomes null, which Send takes as no filter.
    Send(record, only ? &*only : nullptr);
}

}  // namespace Plendix::Sarvo
