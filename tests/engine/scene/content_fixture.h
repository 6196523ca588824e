#pragma once
// What the content tests share: an asset root in a fresh temporary folder, and small
// component and asset types whose hooks write to one log, to fill test files with.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"
#include "tests/support/temp_dir.h"

namespace engine::content_test {

enum class Gait { Walk, Run, Crawl };

}  // namespace engine::content_test

template <>
struct engine::EnumNames<engine::content_test::Gait> {
    static constexpr std::array<std::string_view, 3> names{"Walk", "Run", "Crawl"};
};

namespace engine::content_test {

// "<object path>:<type>.<hook>", in the order the hooks ran.
inline std::vector<std::string> hooks;

struct Setting : Asset {
    float power = 1;
    Gait gait = Gait::Walk;
    void Fields(FieldVisitor& v) override {
        v("power", power);
        v("gait", gait);
    }
};

struct Item {
    int32_t count = 0;
    std::string label;
    void Fields(FieldVisitor& v) {
        v("count", count);
        v("label", label);
    }
};

struct Recorder : Component {
    void Record(const char* hook) {
        hooks.push_back(gameObject().Path() + ":" + std::string(typeName()) + "." + hook);
    }
    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }
};

struct Mover : Recorder {
    float speed = 1;
    Vector3 offset{0, 0, 0};
    void Fields(FieldVisitor& v) override {
        v("speed", speed);
        v("offset", offset);
    }
};

// One field of every kind a content file can set.
struct Probe : Recorder {
    bool flag = false;
    int32_t count = 7;
    float weight = 0.5f;
    std::string label = "unset";
    Color tint = Color::White();
    Vector2 size{0, 0};
    Gait gait = Gait::Walk;
    Ref<Transform> target;
    Ref<Mover> mover;
    Ref<GameObject> buddy;
    std::vector<Ref<GameObject>> group;
    Setting* setting = nullptr;
    Template* spawn = nullptr;
    Item item;
    std::vector<Item> items;

    // What Awake saw of the references: the paths they named then.
    std::string awakeTarget, awakeMover;

    void Fields(FieldVisitor& v) override {
        v("flag", flag);
        v("count", count);
        v("weight", weight);
        v("label", label);
        v("tint", tint);
        v("size", size);
        v("gait", gait);
        v("target", target);
        v("mover", mover);
        v("buddy", buddy);
        v("group", group);
        v("setting", setting);
        v("spawn", spawn);
        v("item", item);
        v("items", items);
    }
    void Awake() override {
        Recorder::Awake();
        awakeTarget = target ? target->gameObject().Path() : "-";
        awakeMover = mover ? mover->gameObject().Path() : "-";
    }
};

inline void RegisterTypes() {
    TypeRegistry::RegisterComponent<Mover>("Mover");
    TypeRegistry::RegisterComponent<Probe>("Probe");
    TypeRegistry::RegisterAsset<Setting>("Setting");
}

class ContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        Assets::Clear();
        hooks.clear();
        RegisterTypes();
        std::filesystem::create_directories(temp_.path() / "assets");
        Assets::SetRoot(temp_.path() / "assets");
    }
    void TearDown() override {
        ResetEngine();
        Assets::Clear();
    }

    // Writes the file of asset path `path` ("templates/guy" is <root>/templates/guy.json).
    void Write(const std::string& path, const std::string& text) {
        const std::filesystem::path file = Assets::Root() / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    static Transform& Child(GameObject& o, std::string_view path) {
        Transform* t = o.transform().Find(path);
        if (!t) throw std::runtime_error("no \"" + std::string(path) + "\" under " + o.Path());
        return *t;
    }
    template <class T>
    static T& Get(GameObject& o, std::string_view path = "") {
        T* c = Child(o, path).gameObject().template GetComponent<T>();
        if (!c) throw std::runtime_error("no component at \"" + std::string(path) + "\"");
        return *c;
    }

  private:
    test::TempDir temp_;
};

// A content file that must be refused: the files written, what is loaded ("scene:<path>"
// for a scene file, "build:<path>" for a build list, else an asset path) and what the
// refusal must name.
struct BrokenFile {
    const char* name;                                        // the test's name
    std::vector<std::pair<std::string, std::string>> files;  // asset path, text
    std::string load;
    std::string file, object, field;  // what the error names
    std::string expected;             // a part of what was expected
    friend void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }
};

inline const std::string kT = "templates/t";
inline const std::string kFile = "assets/templates/t.json";

// The usual case: the one broken file is templates/t.
inline BrokenFile InT(const char* name, std::string text, std::string object, std::string field,
                      std::string expected) {
    return {name,
            {{kT, std::move(text)}},
            kT,
            kFile,
            std::move(object),
            std::move(field),
            std::move(expected)};
}

// Loads what the case names; its refusal, or nothing when it loaded.
inline std::optional<ContentError> Refusal(const BrokenFile& c) {
    try {
        if (c.load.starts_with("scene:"))
            LoadSceneContent(c.load.substr(6));
        else if (c.load.starts_with("build:"))
            RegisterBuildScenes(c.load.substr(6));
        else
            Assets::Load(c.load);
    } catch (const ContentError& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace engine::content_test
