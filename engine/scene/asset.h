#pragma once
// Assets: what content files hold besides scenes. Settings (a character's speeds, a level's
// length), templates of objects, graphs. An asset is loaded once per process from its
// asset path ("settings/walk" is assets/settings/walk.json) and lives until exit.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class FieldVisitor;
class GameObject;
class Transform;
class ContentBuilder;

// A content file that cannot be used. The message names the file, the object path, the
// field and what was expected.
class ContentError : public std::runtime_error {
  public:
    ContentError(std::string file, std::string objectPath, std::string field, std::string expected);
    const std::string& file() const { return file_; }
    const std::string& objectPath() const { return objectPath_; }
    const std::string& field() const { return field_; }
    const std::string& expected() const { return expected_; }

  private:
    std::string file_, objectPath_, field_, expected_;
};

class Asset : public Handled {
  public:
    ~Asset() override;
    // The asset path it was loaded from ("settings/walk"); empty for one made in code.
    const std::string& path() const { return path_; }
    std::string typeName() const;

    virtual void Fields(FieldVisitor&) {}
    // Reads the file's content; the default applies Fields. `file` is for error messages.
    virtual void ReadContent(const nlohmann::json& content, const std::string& file);

  private:
    friend class Assets;
    std::string path_;
};

// A template of scene objects (a whole hierarchy with its components), copied by
// Instantiate. Made from a content file, from JSON in code, or from a builder function.
class Template : public Asset {
  public:
    using Builder = std::function<GameObject&(Transform* parent)>;

    Template();
    ~Template() override;
    // `root` is a template file's content ({"template": {...}}) or just its object node.
    // Checked at once, like a loaded file: throws ContentError naming `file`.
    static std::unique_ptr<Template> FromJson(const nlohmann::json& root,
                                              std::string file = "<code>");
    // The builder makes the objects (hooks run as it adds components) and returns the root.
    static std::unique_ptr<Template> FromBuilder(std::string name, Builder builder);

    const std::string& name() const { return name_; }
    void ReadContent(const nlohmann::json& content, const std::string& file) override;

  private:
    friend GameObject& Instantiate(const Template&, Transform*);
    friend class ContentBuilder;
    struct Data;
    std::unique_ptr<Data> data_;
    std::string name_;
};

class Assets {
  public:
    // Folder that asset paths are relative to: KNOCKHAUL_ASSETS, else the first folder holding
    // build.json of: the installed tree's (share/knockhaul/assets beside the executable's
    // bin folder), an "assets" folder next to or above the executable, ./assets. When none
    // does, ./assets, and reading a file that is not there names the folders tried.
    static const std::filesystem::path& Root();
    static void SetRoot(std::filesystem::path root);

    // Loads (once) and returns the asset; throws ContentError.
    static Asset& Load(std::string_view path);
    template <class T>
    static T& Load(std::string_view path) {
        Asset& a = Load(path);
        if (auto* t = dynamic_cast<T*>(&a)) return *t;
        throw ContentError(FileOf(path), "", "type", "a different asset type");
    }
    // Adds an asset made in code under a path, so content files can refer to it.
    static void Add(std::string path, std::unique_ptr<Asset> asset);
    // The file of an asset path as messages name it: "assets/templates/crate.json".
    static std::string FileOf(std::string_view path);
    static void Clear();  // tests
    // Drops the one asset at `path` (nothing when none is loaded), for a tool that loads
    // the same file again and again (the content fuzzer); nothing may hold it any more.
    static void Unload(std::string_view path);
};

// Copies a template under `parent` (or at the top of the active scene); the root's file
// placement becomes its local placement there. The copy is named after the template with
// "(Clone)" added ("Coin(Clone)"), and its creation hooks run before this returns.
GameObject& Instantiate(const Template& original, Transform* parent = nullptr);

// Builds a scene file's objects into the active scene (all objects first, then the
// creation hooks in creation order). Throws ContentError before anything runs.
void LoadSceneContent(std::string_view path);
// Registers every scene of a build list file ({"scenes": ["scenes/main", ...]}) with the
// world, each built by LoadSceneContent.
void RegisterBuildScenes(std::string_view buildListPath = "build");

// What a scene file must hold beyond what each component's fields say (a game's needs of its
// match scene): called with the scene's top-level objects once they and their references
// are built, before any creation hook. A ContentError thrown refuses the scene, which is
// taken down again; a check finding nothing of its concern returns.
using SceneCheck =
    std::function<void(const std::vector<GameObject*>& roots, const std::string& file)>;
void RegisterSceneCheck(std::string name, SceneCheck check);

// Extra top-level keys of scene files, read by other modules ("variables" by the graphs):
// called after the objects are built, before their creation hooks.
using SceneKeyReader = std::function<void(const nlohmann::json& value, const std::string& file)>;
void RegisterSceneKey(std::string key, SceneKeyReader reader);

}  // namespace engine
