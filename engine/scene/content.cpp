// Content files: assets, templates and scenes read from the asset root.
//
// Every file is JSON. An asset file names its type ({"type": "WalkSetting", ...fields}), a
// template file holds one object node ({"template": {...}}), a scene file names its scene
// and lists its top-level objects ({"scene": "Main", "objects": [...]}). Loading a file
// never runs anything half-built: a template or scene is built completely, fields and
// object references included, before the first creation hook runs; a failure tears the
// half-built objects down (no hook has run, so none runs then) and throws ContentError.
//
// Templates are checked when they load, by building them once and tearing them down, so
// that Instantiate of a loaded template has nothing left to refuse. Assets are loaded once
// per process and cached by path; a load in progress is on a stack, which is how a file
// that leads back to itself is caught.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/core/json_limits.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_build.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/content_files.h"
#include "engine/scene/json_fields.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct ContentState {
    std::optional<fs::path> root;
    // Set when no folder of the search held the game's content: the folders tried, so that
    // the first file that cannot be read says where it was looked for.
    std::string notFound;
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> cache;
    std::vector<std::string> loading;  // paths being loaded, outermost first
    std::map<std::string, SceneKeyReader, std::less<>> sceneKeys;
    std::map<std::string, SceneCheck, std::less<>> sceneChecks;
};

// Far beyond the shipped content, whose longest chain (scene, level, level setting, guy,
// guy setting) is five files.
constexpr size_t kMaxLoadDepth = 64;

ContentState& State() {
    static ContentState* state = new ContentState();  // never freed: assets outlive statics
    return *state;
}

fs::path Normalized(fs::path p) {
    p = p.lexically_normal();
    if (p.filename().empty() && p.has_parent_path()) p = p.parent_path();
    return p;
}

// The installed tree's content folder, relative to the executable's folder (set by the
// build from its install folders), so that a prefix moved elsewhere still finds its own.
#ifndef KH_INSTALLED_ASSETS
#define KH_INSTALLED_ASSETS "../share/knockhaul/assets"
#endif

// A folder is the content folder when it holds the build list: a stray "assets" folder of
// something else (in the user's home, above an installed prefix) is passed over.
fs::path FindRoot() {
    if (const char* env = std::getenv("KNOCKHAUL_ASSETS"); env && *env) return env;
    std::vector<fs::path> tried;
    const auto holdsContent = [&tried](const fs::path& dir) {
        tried.push_back(dir.lexically_normal());
        std::error_code ec;
        return fs::is_regular_file(dir / "build.json", ec);
    };
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // The installed tree first: above an installed executable a build tree's walk would
        // only meet folders that are not the game's.
        if (const fs::path installed = exe.parent_path() / KH_INSTALLED_ASSETS;
            holdsContent(installed))
            return installed;
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (holdsContent(dir / "assets")) return dir / "assets";
            if (dir == dir.parent_path()) break;
        }
    }
    if (holdsContent(fs::absolute("assets", ec))) return "assets";
    std::string list;
    for (size_t i = 0; i < tried.size(); ++i)
        list += (i == 0 ? "" : i + 1 == tried.size() ? " and " : ", ") + tried[i].string();
    State().notFound = fmt::format(
        " (no content folder found: build.json was looked for in {}; the environment "
        "variable KNOCKHAUL_ASSETS names another folder)",
        list);
    return "assets";
}

fs::path FullPath(std::string_view path) {
    return Assets::Root() / (std::string(path) + ".json");
}

std::string ComposeMessage(const std::string& file, const std::string& objectPath,
                           const std::string& field, const std::string& expected) {
    std::string m = file;
    if (!objectPath.empty()) m += fmt::format(", object \"{}\"", objectPath);
    if (!field.empty()) m += fmt::format(", field \"{}\"", field);
    return m + ": expected " + expected;
}

std::string LoadingChain(std::string_view path) {
    const auto& loading = State().loading;
    std::string chain;
    bool inCycle = false;
    for (const std::string& p : loading) {
        inCycle = inCycle || p == path;
        if (inCycle) chain += p + " -> ";
    }
    return chain + std::string(path);
}

// nlohmann's own prefix ("[json.exception.parse_error.101] ") says nothing to an author.
std::string ParseErrorText(const char* what) {
    std::string_view text = what;
    if (text.starts_with("[json.exception.")) {
        const size_t end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

}  // namespace

// ---------------------------------------------------------------- errors

ContentError::ContentError(std::string file, std::string objectPath, std::string field,
                           std::string expected)
    : std::runtime_error(ComposeMessage(file, objectPath, field, expected)),
      file_(std::move(file)),
      objectPath_(std::move(objectPath)),
      field_(std::move(field)),
      expected_(std::move(expected)) {}

// ---------------------------------------------------------------- files

namespace content {

json ReadFile(std::string_view path) {
    const std::string file = Assets::FileOf(path);
    const fs::path full = FullPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(full, ec))
        throw ContentError(file, "", "", "a file at " + full.string() + State().notFound);
    std::ifstream in(full, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw ContentError(file, "", "", "a readable file at " + full.string());

    // Bounded: every later walk of the document recurses once per level, and a key given
    // twice is refused (JSON would silently keep the last).
    try {
        return ParseJsonWithLimits(text.str(),
                                   {.ignoreComments = true, .refuseDuplicateKeys = true});
    } catch (const JsonLimitError& e) {
        // A syntax error's text says where it is already; the others get their place added.
        if (e.path().empty() && e.reason().starts_with("valid JSON"))
            throw ContentError(file, "", "", e.reason());
        throw ContentError(
            file, "", e.path(),
            e.line() > 0 ? fmt::format("{} (line {}, column {})", e.reason(), e.line(), e.column())
                         : e.reason());
    }
}

std::optional<std::string> WhyNotLoadable(std::string_view path) {
    const ContentState& s = State();
    if (s.cache.find(path) != s.cache.end()) return std::nullopt;
    if (std::find(s.loading.begin(), s.loading.end(), path) != s.loading.end())
        return fmt::format("a file that does not lead back to itself (cycle: {})",
                           LoadingChain(path));
    std::error_code ec;
    if (!fs::is_regular_file(FullPath(path), ec)) return "a file at " + FullPath(path).string();
    return std::nullopt;
}

}  // namespace content

// ---------------------------------------------------------------- assets

Asset::~Asset() = default;

std::string Asset::typeName() const {
    return TypeRegistry::NameOf(typeid(*this));
}

void Asset::ReadContent(const json& content, const std::string& file) {
    ReadJsonFields(content, [this](FieldVisitor& v) { Fields(v); }, file, {}, {"type"});
}

const fs::path& Assets::Root() {
    ContentState& s = State();
    if (!s.root) s.root = Normalized(FindRoot());
    return *s.root;
}

void Assets::SetRoot(fs::path root) {
    State().root = Normalized(std::move(root));
    State().notFound.clear();
}

std::string Assets::FileOf(std::string_view path) {
    // Named from the root folder on ("assets/templates/crate.json"): short, and still
    // says which tree the file is in.
    const fs::path folder = Root().filename();
    return (folder / (std::string(path) + ".json")).generic_string();
}

Asset& Assets::Load(std::string_view path) {
    ContentState& s = State();
    if (auto it = s.cache.find(path); it != s.cache.end()) return *it->second;
    const std::string file = FileOf(path);
    if (std::find(s.loading.begin(), s.loading.end(), path) != s.loading.end())
        throw ContentError(file, "", "",
                           fmt::format("a file that does not lead back to itself (cycle: {})",
                                       LoadingChain(path)));

    // Each file a file refers to is loaded inside the load of the one referring to it, so a
    // chain of distinct files only ends where the stack would. Named where the chain starts.
    if (s.loading.size() >= kMaxLoadDepth)
        throw ContentError(
            FileOf(s.loading.front()), "", "",
            fmt::format("files that refer to other files at most {} deep, but the chain from "
                        "here goes on past {} to {}",
                        kMaxLoadDepth, FileOf(s.loading.back()), file));

    const json doc = content::ReadFile(path);
    if (!doc.is_object())
        throw ContentError(
            file, "", "",
            content::Expect("an asset ({\"type\": ...}) or a template ({\"template\": ...})", doc));
    std::unique_ptr<Asset> asset;
    // A typed asset may well have a field called "template"; only an untyped file is one.
    if (auto type = doc.find("type"); type != doc.end()) {
        if (!type->is_string())
            throw ContentError(file, "", "type", content::Expect("an asset type name", *type));
        const TypeRegistry::AssetFactory factory =
            TypeRegistry::FindAsset(type->get<std::string>());
        if (!factory)
            throw ContentError(
                file, "", "type",
                fmt::format("a registered asset type, not \"{}\"", type->get<std::string>()));
        asset = factory();
    } else if (doc.contains("template")) {
        asset = std::make_unique<Template>();
    } else if (doc.contains("scene")) {
        throw ContentError(file, "", "",
                           "an asset, not a scene file (scenes load with LoadSceneContent)");
    } else {
        throw ContentError(
            file, "", "type",
            "an asset type ({\"type\": \"...\", ...}) or a template ({\"template\": {...}})");
    }
    asset->path_ = std::string(path);

    s.loading.emplace_back(path);
    struct PopLoading {
        ~PopLoading() { State().loading.pop_back(); }
    } pop;
    try {
        asset->ReadContent(doc, file);
    } catch (const ContentError&) {
        throw;
    } catch (const json::exception& e) {
        // An asset type reading its own format may use the JSON API directly.
        throw ContentError(
            file, "", "",
            fmt::format("content a {} can read ({})", asset->typeName(), ParseErrorText(e.what())));
    }
    Asset& loaded = *asset;
    s.cache.emplace(std::string(path), std::move(asset));
    return loaded;
}

void Assets::Add(std::string path, std::unique_ptr<Asset> asset) {
    if (!asset) throw std::invalid_argument("Assets::Add needs an asset for \"" + path + "\"");
    ContentState& s = State();
    // Whoever holds the asset already there would be left with a dead pointer.
    if (s.cache.count(path)) throw std::invalid_argument("an asset is already at \"" + path + "\"");
    asset->path_ = path;
    s.cache.emplace(std::move(path), std::move(asset));
}

void Assets::Clear() {
    State().cache.clear();
}

void Assets::Unload(std::string_view path) {
    ContentState& s = State();
    if (auto it = s.cache.find(path); it != s.cache.end()) s.cache.erase(it);
}

// ---------------------------------------------------------------- templates

Template::Template() = default;
Template::~Template() = default;

std::unique_ptr<Template> Template::FromJson(const json& root, std::string file) {
    // Held to the limit of a file: the template is copied and walked level by level.
    if (!JsonDepthWithin(root, kMaxJsonDepth - 1))
        throw ContentError(file, "", "template",
                           fmt::format("nesting at most {} deep (arrays and objects inside each "
                                       "other)",
                                       kMaxJsonDepth));
    auto t = std::make_unique<Template>();
    // Either a whole template file or just its object node; a node's own "template" is
    // a path, never an object, so the two cannot be confused.
    if (root.is_object() && root.contains("template") && root.at("template").is_object())
        t->ReadContent(root, file);
    else
        t->ReadContent(json{{"template", root}}, file);
    return t;
}

std::unique_ptr<Template> Template::FromBuilder(std::string name, Builder builder) {
    auto t = std::make_unique<Template>();
    t->name_ = std::move(name);
    t->data_ = std::make_unique<Data>();
    t->data_->file = "<code>";
    t->data_->builder = std::move(builder);
    return t;
}

void Template::ReadContent(const json& content, const std::string& file) {
    if (!content.is_object() || !content.contains("template"))
        throw ContentError(file, "", "template", "a template: {\"template\": {...object node...}}");
    for (const auto& [key, value] : content.items())
        if (key != "template")
            throw ContentError(file, "", key, "only the key \"template\" in a template file");
    auto data = std::make_unique<Data>();
    data->node = content.at("template");
    data->file = file;
    data_ = std::move(data);
    try {
        // Built once and torn down, hooks never run: every later Instantiate then only
        // repeats what already worked.
        ContentBuilder check(ContentBuilder::Paths::FromTemplateRoot);
        GameObject& root = check.AddTemplate(*this, nullptr);
        check.ResolveReferences();
        name_ = root.name();
        check.Discard();
    } catch (...) {
        data_.reset();
        throw;
    }
}

GameObject& Instantiate(const Template& original, Transform* parent) {
    if (!original.data_)
        throw ContentError(original.path().empty() ? "<code>" : Assets::FileOf(original.path()), "",
                           "", "a template with content (this one is empty)");
    if (original.data_->builder) {
        GameObject& root = original.data_->builder(parent);
        root.name(original.name_ + "(Clone)");
        return root;
    }
    ContentBuilder build(ContentBuilder::Paths::FromTemplateRoot);
    GameObject& root = build.AddTemplate(original, parent);
    build.ResolveReferences();
    root.name(original.name_ + "(Clone)");
    build.Finish();
    return root;
}

// ---------------------------------------------------------------- scenes

void LoadSceneContent(std::string_view path) {
    const std::string file = Assets::FileOf(path);
    const json doc = content::ReadFile(path);
    if (!doc.is_object())
        throw ContentError(file, "", "",
                           content::Expect("a scene: {\"scene\": ..., \"objects\": [...]}", doc));
    auto scene = doc.find("scene");
    if (scene == doc.end() || !scene->is_string())
        throw ContentError(file, "", "scene", "the scene's name (a string)");
    const json empty = json::array();
    const json* objects = &empty;
    if (auto it = doc.find("objects"); it != doc.end()) {
        if (!it->is_array())
            throw ContentError(file, "", "objects",
                               content::Expect("an array of object nodes", *it));
        objects = &*it;
    }
    // Every key's reader is found before anything is built, and copied: a reader may
    // register others.
    std::vector<std::pair<std::string, SceneKeyReader>> readers;
    for (const auto& [key, value] : doc.items()) {
        if (key == "scene" || key == "objects") continue;
        auto reader = State().sceneKeys.find(key);
        if (reader == State().sceneKeys.end()) {
            std::string known = "scene, objects";
            for (const auto& [k, r] : State().sceneKeys) known += ", " + k;
            throw ContentError(file, "", key, fmt::format("a scene key with a reader ({})", known));
        }
        readers.emplace_back(key, reader->second);
    }

    ContentBuilder build(ContentBuilder::Paths::FromSceneRoots);
    for (size_t i = 0; i < objects->size(); ++i) build.AddSceneObject((*objects)[i], file, i);
    build.ResolveReferences();
    for (const auto& [key, reader] : readers) {
        try {
            reader(doc.at(key), file);
        } catch (const ContentError&) {
            throw;
        } catch (const std::exception& e) {
            throw ContentError(file, "", key,
                               fmt::format("what its reader accepts ({})", e.what()));
        }
    }
    // Copied: a check may register others.
    const auto checks = State().sceneChecks;
    const std::vector<GameObject*> roots = build.Roots();
    for (const auto& [name, check] : checks) {
        try {
            check(roots, file);
        } catch (const ContentError&) {
            throw;
        } catch (const std::exception& e) {
            throw ContentError(file, "", "",
                               fmt::format("a scene the {} check accepts ({})", name, e.what()));
        }
    }
    build.Finish();
}

void RegisterSceneCheck(std::string name, SceneCheck check) {
    if (check)
        State().sceneChecks[std::move(name)] = std::move(check);
    else
        State().sceneChecks.erase(name);
}

void RegisterSceneKey(std::string key, SceneKeyReader reader) {
    if (key == "scene" || key == "objects")
        throw std::invalid_argument("\"" + key + "\" is read by the scene loader itself");
    if (reader)
        State().sceneKeys[std::move(key)] = std::move(reader);
    else
        State().sceneKeys.erase(key);
}

void RegisterBuildScenes(std::string_view buildListPath) {
    const std::string file = Assets::FileOf(buildListPath);
    const json list = content::ReadFile(buildListPath);
    if (!list.is_object())
        throw ContentError(file, "", "",
                           content::Expect("a build list: {\"scenes\": [...]}", list));
    for (const auto& [key, value] : list.items())
        if (key != "scenes")
            throw ContentError(file, "", key, "only the key \"scenes\" in a build list");
    auto scenes = list.find("scenes");
    if (scenes == list.end() || !scenes->is_array())
        throw ContentError(file, "", "scenes", "an array of scene paths");

    // Each scene's name comes from its file, so every file is read (not built) now; a
    // missing scene is found at start, not when the game first goes there.
    std::vector<std::pair<std::string, std::string>> entries;  // path, scene name
    for (size_t i = 0; i < scenes->size(); ++i) {
        const json& entry = (*scenes)[i];
        if (!entry.is_string())
            throw ContentError(file, "", fmt::format("scenes[{}]", i),
                               content::Expect("a scene path", entry));
        const std::string path = entry.get<std::string>();
        if (auto why = content::WhyNotLoadable(path))
            throw ContentError(file, "", fmt::format("scenes[{}]", i), *why);
        const json scene = content::ReadFile(path);
        const json* name =
            scene.is_object() && scene.contains("scene") ? &scene.at("scene") : nullptr;
        if (!name || !name->is_string())
            throw ContentError(Assets::FileOf(path), "", "scene", "the scene's name (a string)");
        entries.emplace_back(path, name->get<std::string>());
    }
    for (size_t i = 0; i < entries.size(); ++i)
        World::Get().SetBuildScene(static_cast<int>(i), entries[i].second,
                                   [path = entries[i].first](Scene&) { LoadSceneContent(path); });
}

}  // namespace engine
