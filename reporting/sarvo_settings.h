#pragma once
// The SDK's settings: the keys and identifiers of the outside services, which the debug
// screen shows (the secret keys and the developer key only masked), and the list of local
// providers the analytics manager hands events to. A content file, settings/sarvo:
//
//   {"type": "SarvoSettings",
//    "gameAnalyticsIosGameKey": "...", "gameAnalyticsIosSecretKey": "...",
//    "providers": [{"kind": "JsonLines"}, {"kind": "Log", "reportsAs": "SarvoAnalytics"}]}
//
// A secret is never quoted by a refusal of this file (see LoadSarvoSettings), and never
// logged or written anywhere by the SDK.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/scene/asset.h"
#include "reporting/sarvo_sdk.h"

namespace engine {
class FieldVisitor;
}

namespace Plendix::Sarvo {

// The local providers: the file of JSON lines (where the run says) and the engine log.
enum class ProviderKind { JsonLines, Log };

struct ProviderEntry {
    ProviderKind kind = ProviderKind::JsonLines;
    // Which of the facade's providers it stands for: a custom event sent to some providers
    // reaches the entries standing for them.
    SarvoSDK::AnalyticsProvider reportsAs = SarvoSDK::AnalyticsProvider::SarvoAnalytics;

    void Fields(engine::FieldVisitor& v);
};

class SarvoSettings : public engine::Asset {
  public:
    static constexpr const char* kPath = "settings/sarvo";

    std::string gameAnalyticsIosGameKey;
    std::string gameAnalyticsIosSecretKey;  ///< secret
    std::string gameAnalyticsAndroidGameKey;
    std::string gameAnalyticsAndroidSecretKey;  ///< secret
    std::string facebookAppId;
    std::string appsFlyerDevKey;  ///< secret
    std::string appsFlyerIosAppId;
    // Each kind at most once (two file providers would write every event twice); an
    // empty list reports nothing.
    std::vector<ProviderEntry> providers{{ProviderKind::JsonLines}, {ProviderKind::Log}};

    // The fields whose values are never shown unmasked.
    static bool IsSecret(std::string_view field);
    // Every secret's value, for checks that none leaks.
    std::vector<std::string> Secrets() const;

    void Fields(engine::FieldVisitor& v) override;
    void ReadContent(const nlohmann::json& content, const std::string& file) override;
};

// Assets::Load of settings/sarvo (its type registered first), with refusals that never quote the
// file's text: a JSON syntax error keeps its line and column but not the parser's excerpt, which
// may be part of a secret.
const SarvoSettings& LoadSarvoSettings();

}  // namespace Plendix::Sarvo

template <>
struct engine::EnumNames<Plendix::Sarvo::ProviderKind> {
    static constexpr std::array<std::string_view, 2> names{"JsonLines", "Log"};
};
