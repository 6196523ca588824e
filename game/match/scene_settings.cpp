/*
 * Turns a scene's "physics" value into calls on the engine's layer matrix. ApplyPhysicsSettings
 * gathers the pairs of "ignore" and "onlyWith" into one list of ignored pairs, with Reader
 * resolving each layer and raising the errors, then resets the matrix and switches those pairs
 * off. The names in "layers" have to be read first, because the other two keys may refer to them.
 * UseGuyLayerMatrix sends a value built in code down the same path, and RegisterSceneSettings ties
 * it to the scene key.
 */
#include "game/match/scene_settings.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/asset.h"
#include "engine/scene/component.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "game/match/content_checks.h"

namespace {

using nlohmann::json;
constexpr int kLayerCount = 32;

// Holds a reference to the caller's file name, so it must not outlive that string. The names are
// filled in while "layers" is read and only looked up afterwards.
struct Reader {
    const std::string& file;
    std::map<std::string, int, std::less<>> names;

    [[noreturn]] void Fail(const std::string& field, const std::string& expected) const {
        throw engine::ContentError(file, "", "physics." + field, expected);
    }
    // A number need not appear in "layers". One out of range drops through to the last Fail, while
    // an unknown name gets a message listing the known ones. With "Guy" as 8, both 8 and "Guy"
    // give 8; 32 and 1.5 are refused.
    int Layer(const json& j, const std::string& field) const {
        if (j.is_number_integer()) {
            const int n = j.get<int>();
            if (n >= 0 && n < kLayerCount) return n;
        } else if (j.is_string()) {
            if (auto it = names.find(j.get<std::string>()); it != names.end()) return it->second;
            std::string known;
            for (const auto& [name, layer] : names) known += (known.empty() ? "" : ", ") + name;
            Fail(field, fmt::format("a layer named in \"layers\" ({}), not \"{}\"",
                                    known.empty() ? "none are" : known, j.get<std::string>()));
        }
        Fail(field, "a layer: a number from 0 to 31 or a name from \"layers\", not " + j.dump());
    }
};

}  // namespace

void ApplyPhysicsSettings(const json& value, const std::string& file) {
    Reader r{file, {}};
    if (!value.is_object())
        throw engine::ContentError(file, "", "physics",
                                   "an object of physics settings, not " + value.dump());
    // An unknown key is refused, so a misspelt one cannot pass silently without effect.
    for (const auto& [key, v] : value.items())
        if (key != "layers" && key != "ignore" && key != "onlyWith")
            r.Fail(key, "one of the keys layers, ignore, onlyWith");

    if (auto it = value.find("layers"); it != value.end()) {
        if (!it->is_object())
            r.Fail("layers", "an object of layer numbers by name, not " + it->dump());
        for (const auto& [name, n] : it->items()) {
            if (!n.is_number_integer() || n.get<int>() < 0 || n.get<int>() >= kLayerCount)
                r.Fail("layers." + name, "a layer number from 0 to 31, not " + n.dump());
            r.names[name] = n.get<int>();
        }
    }
    // Everything is read before the matrix changes: a bad entry leaves it as it was.
    std::vector<std::pair<int, int>> ignored;
    if (auto it = value.find("ignore"); it != value.end()) {
        if (!it->is_array()) r.Fail("ignore", "an array of layer pairs, not " + it->dump());
        for (size_t i = 0; i < it->size(); ++i) {
            const json& pair = (*it)[i];
            const std::string field = fmt::format("ignore[{}]", i);
            if (!pair.is_array() || pair.size() != 2)
                r.Fail(field, "a pair of layers, not " + pair.dump());
            ignored.emplace_back(r.Layer(pair[0], field + "[0]"), r.Layer(pair[1], field + "[1]"));
        }
    }
    if (auto it = value.find("onlyWith"); it != value.end()) {
        if (!it->is_object())
            r.Fail("onlyWith", "an object of layer lists by layer, not " + it->dump());
        for (const auto& [key, list] : it->items()) {
            const std::string field = "onlyWith." + key;
            // A key is text: a layer's name, or its number written out.
            const bool number = !key.empty() && key.size() <= 2 &&
                                key.find_first_not_of("0123456789") == std::string::npos;
            // Two digits at most keep std::stoi from overflowing. "10" becomes layer 10, "40" is
            // refused as out of range, and "100" is looked up as a name.
            const int layer = r.Layer(number ? json(std::stoi(key)) : json(key), field);
            if (!list.is_array())
                r.Fail(field, "an array of the layers it meets, not " + list.dump());
            uint32_t meets = 0;
            for (size_t i = 0; i < list.size(); ++i)
                meets |= 1u << r.Layer(list[i], fmt::format("{}[{}]", field, i));
            // The layer itself is ignored too unless its list names it: layer 10 meeting only 8
            // has meets = 0x100 and adds 31 pairs, (10, 10) among them.
            for (int other = 0; other < kLayerCount; ++other)
                if (!(meets & (1u << other))) ignored.emplace_back(layer, other);
        }
    }
    // Starting b at a covers each pair once, a layer with itself included, in 528 calls. The
    // ignored pairs come after, so one entry that ignores a pair wins over an "onlyWith" list that
    // allows it.
    for (int a = 0; a < kLayerCount; ++a)
        for (int b = a; b < kLayerCount; ++b) engine::Physics::IgnoreLayerCollision(a, b, false);
    for (const auto& [a, b] : ignored) engine::Physics::IgnoreLayerCollision(a, b, true);
}

void RegisterSceneSettings() {
    engine::RegisterSceneKey("physics", &ApplyPhysicsSettings);
    engine::RegisterSceneCheck("match", &CheckMatchScene);
}

void UseGuyLayerMatrix() {
    using namespace GuyLayers;
    // A braced list becomes a JSON object when all its elements are pairs headed by a string,
    // hence the layer numbers written as text for the keys; the integers {kGuy, kRagdoll} stay an
    // array.
    ApplyPhysicsSettings(
        json{{"ignore", {{kGuy, kRagdoll}}},
             {"onlyWith", {{std::to_string(kRadar), {kGuy}}, {std::to_string(kHole), {kGuy}}}}},
        "<code>");
}
