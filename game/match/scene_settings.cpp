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

namespace {

using nlohmann::json;
constexpr int kLayerCount = 32;

struct Reader {
    const std::string& file;
    std::map<std::string, int, std::less<>> names;

    [[noreturn]] void Fail(const std::string& field, const std::string& expected) const {
        throw engine::ContentError(file, "", "physics." + field, expected);
    }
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
            const int layer = r.Layer(number ? json(std::stoi(key)) : json(key), field);
            if (!list.is_array())
                r.Fail(field, "an array of the layers it meets, not " + list.dump());
            uint32_t meets = 0;
            for (size_t i = 0; i < list.size(); ++i)
                meets |= 1u << r.Layer(list[i], fmt::format("{}[{}]", field, i));
            for (int other = 0; other < kLayerCount; ++other)
                if (!(meets & (1u << other))) ignored.emplace_back(layer, other);
        }
    }
    for (int a = 0; a < kLayerCount; ++a)
        for (int b = a; b < kLayerCount; ++b) engine::Physics::IgnoreLayerCollision(a, b, false);
    for (const auto& [a, b] : ignored) engine::Physics::IgnoreLayerCollision(a, b, true);
}

namespace {

// The object at a scene path: a top-level object's name, then the path below it. Only
// the scene being loaded counts, not what an earlier one kept alive across the load.
engine::GameObject* ScenePath(const std::string& path) {
    const size_t slash = path.find('/');
    const std::string top = path.substr(0, slash);
    engine::GameObject* object = nullptr;
    for (engine::GameObject* root : engine::World::Get().activeScene().GetRootGameObjects())
        if (!object && root->name() == top) object = root;
    if (object && slash != std::string::npos) {
        engine::Transform* t = object->transform().Find(path.substr(slash + 1));
        object = t ? &t->gameObject() : nullptr;
    }
    return object;
}

}  // namespace

void ApplyComponentFields(const json& value, const std::string& file) {
    const auto fail = [&file](const std::string& object, const std::string& field,
                              const std::string& expected) {
        throw engine::ContentError(file, object, field, expected);
    };
    if (!value.is_array())
        fail("", "componentFields",
             "an array of {\"object\", \"component\", \"fields\"} entries, not " + value.dump());
    struct Pending {
        engine::GameObject* object;
        engine::Component* existing;
        std::unique_ptr<engine::Component> added;
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < value.size(); ++i) {
        const json& entry = value[i];
        const std::string at = fmt::format("componentFields[{}]", i);
        if (!entry.is_object())
            fail("", at, "an object with object, component and fields, not " + entry.dump());
        for (const auto& [key, v] : entry.items())
            if (key != "object" && key != "component" && key != "fields")
                fail("", at + "." + key, "one of the keys object, component, fields");
        const auto text = [&](const char* key) {
            auto it = entry.find(key);
            if (it == entry.end() || !it->is_string() || it->get<std::string>().empty())
                fail("", at + "." + key, std::string("a non-empty string (the ") + key + ")");
            return it->get<std::string>();
        };
        const std::string path = text("object"), type = text("component");
        auto fields = entry.find("fields");
        if (fields == entry.end() || !fields->is_object())
            fail("", at + ".fields", "an object of fields by name");
        engine::GameObject* object = ScenePath(path);
        if (!object)
            fail("", at + ".object",
                 "a path to an object of the scene, but nothing is at \"" + path + "\"");
        Pending p{object, nullptr, nullptr};
        for (const auto& c : object->components())
            if (!p.existing && c->typeName() == type) p.existing = c.get();
        if (!p.existing) {
            const engine::TypeRegistry::ComponentFactory factory =
                engine::TypeRegistry::FindComponent(type);
            if (!factory)
                fail("", at + ".component", "a registered component type, not \"" + type + "\"");
            p.added = factory();
        }
        engine::Component& target = p.existing ? *p.existing : *p.added;

        std::vector<engine::content::ObjectRefRequest> refs;
        const engine::content::FieldSource source{file, path, &refs};
        engine::content::JsonFieldReader reader(
            *fields, engine::content::JsonFieldReader::Shape::Object, source, type);
        target.Fields(reader);
        reader.RequireKnownKeys();
        for (engine::content::ObjectRefRequest& r : refs) {
            engine::GameObject* to = ScenePath(r.path);
            if (!to)
                fail(path, r.field,
                     "a path to an object of the scene, but nothing is at \"" + r.path + "\"");
            if (!r.slot.set(to))
                fail(path, r.field, r.slot.expected + ", but \"" + r.path + "\" has none");
        }
        pending.push_back(std::move(p));
    }
    // Added only once every entry has been read: a refused file leaves no stray component.
    // Its creation hooks run now, ahead of the scene's own, which run once every key is read.
    engine::World& world = engine::World::Get();
    for (Pending& p : pending)
        if (p.added)
            world.RunCreationHooks(world.AttachWithoutHooks(*p.object, std::move(p.added)));
}

void RegisterSceneSettings() {
    engine::RegisterSceneKey("physics", &ApplyPhysicsSettings);
    engine::RegisterSceneKey("componentFields", &ApplyComponentFields);
}

void UseGuyLayerMatrix() {
    using namespace GuyLayers;
    ApplyPhysicsSettings(
        json{{"ignore", {{kGuy, kRagdoll}}},
             {"onlyWith", {{std::to_string(kRadar), {kGuy}}, {std::to_string(kHole), {kGuy}}}}},
        "<code>");
}
