/*
 * Turns the level and guy count asked for into LevelControllerPuzzle's levelIndex and
 * LevelController's static guyCount, or returns a message saying why not. The level is settled
 * first, by FindLevel; the guy count is then held against the smallest BirthPlaces result among
 * the list's templates. Both steps read the list in its present order, so it must be loaded before
 * the call.
 */
#include "app/play_choice.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <filesystem>
#include <optional>

#include "engine/scene/asset.h"
#include "engine/scene/content_build.h"
#include "engine/scene/game_object.h"
#include "game/match/level_controller.h"
#include "toolkit/levels/level_controller_puzzle.h"

namespace app {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal would read past a shorter b.
    // The casts matter too: tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<size_t> FindLevel(const std::vector<Korvel::LevelItemPuzzle>& list,
                                const std::string& wanted) {
    // Names go first, so a level named "2" wins over the one at position 2.
    for (size_t i = 0; i < list.size(); ++i)
        if (SameName(list[i].levelname, wanted)) return i;
    size_t position = 0;
    const char* end = wanted.data() + wanted.size();
    const auto [at, ec] = std::from_chars(wanted.data(), end, position);
    // The whole text must be a number within the list: with five levels "4" is taken, while "5",
    // "4x" and "-1" find nothing.
    if (ec == std::errc() && at == end && position < list.size()) return position;
    return std::nullopt;
}

std::string LevelNames(const std::vector<Korvel::LevelItemPuzzle>& list) {
    std::string names;
    for (size_t i = 0; i < list.size(); ++i)
        names += fmt::format("{}{} \"{}\"", i == 0 ? "" : ", ", i, list[i].levelname);
    return names;
}

// The birth places a level template lists, read from its objects built without hooks and
// taken down again; none when the template is made in code (its builder would run hooks)
// or has no LevelController.
std::optional<size_t> BirthPlaces(const engine::Template& level) {
    std::error_code ec;
    if (level.path().empty() ||
        !std::filesystem::is_regular_file(engine::Assets::Root() / (level.path() + ".json"), ec))
        return std::nullopt;
    engine::ContentBuilder build(engine::ContentBuilder::Paths::FromTemplateRoot);
    engine::GameObject& root = build.AddTemplate(level, nullptr);
    const std::vector<LevelController*> controllers =
        root.GetComponentsInChildren<LevelController>(true);
    // Stays empty when there is no controller, which differs from a controller listing zero
    // places: empty sets no limit, zero refuses every count. The size is copied out before Discard
    // takes the objects down.
    std::optional<size_t> places;
    if (!controllers.empty()) places = controllers.front()->bornPlaces.size();
    build.Discard();
    return places;
}

}  // namespace

std::string ApplyPlayChoice(const PlayChoice& choice) {
    // Reset before anything can be refused, so a count from an earlier call does not linger.
    LevelController::guyCount = 0;
    Korvel::LevelControllerPuzzle* list = Korvel::LevelControllerPuzzle::instance.Get();
    if (!choice.level.empty()) {
        if (!list || list->levelList.empty())
            return fmt::format("--level {}: the scene has no level list to choose from",
                               choice.level);
        const std::optional<size_t> index = FindLevel(list->levelList, choice.level);
        if (!index)
            return fmt::format("--level {}: no such level; the levels are {}", choice.level,
                               LevelNames(list->levelList));
        list->levelIndex = static_cast<int32_t>(*index);
    }
    if (choice.guys > 0) {
        // Templates with 6, 4 and 5 places give 4, so 5 guys are refused with "3 rivals" in the
        // message. If no template could be counted, the number is accepted unchecked.
        std::optional<size_t> fewest;
        if (list)
            for (const Korvel::LevelItemPuzzle& level : list->levelList)
                if (level.levelPrefab)
                    if (const std::optional<size_t> places = BirthPlaces(*level.levelPrefab))
                        fewest = std::min(fewest.value_or(*places), *places);
        if (fewest && static_cast<size_t>(choice.guys) > *fewest)
            return fmt::format(
                "--guys {}: the levels have birth places for {} guys at most (the player and "
                "{} rivals)",
                choice.guys, *fewest, *fewest > 0 ? *fewest - 1 : 0);
        LevelController::guyCount = choice.guys;
    }
    return {};
}

}  // namespace app
