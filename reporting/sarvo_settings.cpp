/*
 * Reads the SDK's settings and keeps secret values out of the errors that reading can raise. There
 * are two ways for a value to get into an error: a field of the wrong type, handled in
 * ReadContent, and a syntax error, handled in LoadSarvoSettings because the text fails before any
 * field is read.
 */
#include "reporting/sarvo_settings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/scene/fields.h"
#include "engine/scene/registry.h"

namespace Plendix::Sarvo {

namespace {

// These must match the names that Fields gives the visitor, letter for letter. A secret renamed
// there but not here would be quoted by the loader's refusal; Secrets lists the same three and has
// to follow too.
constexpr std::array<std::string_view, 3> kSecretFields{
    "gameAnalyticsIosSecretKey", "gameAnalyticsAndroidSecretKey", "appsFlyerDevKey"};

// "line 3, column 40" out of the parser's message; empty when it has none.
std::string Where(const std::string& message) {
    const size_t line = message.find("line ");
    if (line == std::string::npos) return {};
    size_t end = message.find(", column ", line);
    if (end == std::string::npos) return {};
    // ", column " is 9 characters long, so end now stands on the first digit of the column and the
    // loop moves it past the last.
    end += 9;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
    return message.substr(line, end - line);
}

}  // namespace

void ProviderEntry::Fields(engine::FieldVisitor& v) {
    v("kind", kind);
    v("reportsAs", reportsAs);
}

bool SarvoSettings::IsSecret(std::string_view field) {
    return std::find(kSecretFields.begin(), kSecretFields.end(), field) != kSecretFields.end();
}

std::vector<std::string> SarvoSettings::Secrets() const {
    return {gameAnalyticsIosSecretKey, gameAnalyticsAndroidSecretKey, appsFlyerDevKey};
}

void SarvoSettings::Fields(engine::FieldVisitor& v) {
    v("gameAnalyticsIosGameKey", gameAnalyticsIosGameKey);
    v("gameAnalyticsIosSecretKey", gameAnalyticsIosSecretKey);
    v("gameAnalyticsAndroidGameKey", gameAnalyticsAndroidGameKey);
    v("gameAnalyticsAndroidSecretKey", gameAnalyticsAndroidSecretKey);
    v("facebookAppId", facebookAppId);
    v("appsFlyerDevKey", appsFlyerDevKey);
    v("appsFlyerIosAppId", appsFlyerIosAppId);
    v("providers", providers);
}

void SarvoSettings::ReadContent(const nlohmann::json& content, const std::string& file) {
    try {
        engine::Asset::ReadContent(content, file);
    } catch (const engine::ContentError& e) {
        // The loader's refusal quotes the value it got ("a string, not 12345").
        if (!IsSecret(e.field())) throw;
        // File, object path and field are carried over, so the error still points at the spot;
        // only the text that quoted the value is replaced.
        throw engine::ContentError(e.file(), e.objectPath(), e.field(),
                                   "a string (what the file holds is not repeated: a secret)");
    }
    // Runs after the base class has filled the list. Each entry is compared with those before it,
    // so the later one is named: for JsonLines, Log, JsonLines the error is at providers[2].kind
    // and refers to providers[0].
    for (size_t i = 0; i < providers.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (providers[j].kind == providers[i].kind)
                throw engine::ContentError(file, "", "providers[" + std::to_string(i) + "].kind",
                                           "each kind once (" +
                                               std::string(engine::EnumName(providers[i].kind)) +
                                               " is providers[" + std::to_string(j) + "] already)");
}

const SarvoSettings& LoadSarvoSettings() {
    // Every run loads it, including those on a scene built in code that registered only
    // the types of that scene.
    engine::TypeRegistry::RegisterAsset<SarvoSettings>("SarvoSettings");
    try {
        return engine::Assets::Load<SarvoSettings>(SarvoSettings::kPath);
    } catch (const engine::ContentError& e) {
        // Only a syntax error of this very file is reworded. Others pass unchanged, among them
        // those of ReadContent, which name a field and have already lost any secret value.
        if (!e.field().empty() || e.file() != engine::Assets::FileOf(SarvoSettings::kPath) ||
            !e.expected().starts_with("valid JSON"))
            throw;
        const std::string where = Where(e.expected());
        throw engine::ContentError(e.file(), "", "",
                                   "valid JSON (" + (where.empty() ? "" : "at " + where + ": ") +
                                       "the parser's excerpt is not repeated: the file holds "
                                       "secrets)");
    }
}

}  // namespace Plendix::Sarvo
