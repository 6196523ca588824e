// libFuzzer's way into every reader of outside files: one input is one file, and its first
// byte says which reader gets the rest (modulo 4, so every byte picks one):
//
//   '0'  a scene file, loaded into the world as the game loads its scenes (hooks and all)
//   '1'  an asset file: a template (instantiated once loaded), a setting, a graph, an animator
//   '2'  a build list
//   '3'  a preference file
//
// A refusal (ContentError) is the expected answer to a broken file; anything else that
// escapes, and every crash or sanitizer report, is a finding. The shipped assets are there
// beside the input (an asset folder of links to them), loaded once at start, so a fuzzed
// scene or template that names a shipped file gets it from the cache. After each input the
// input's asset is dropped and the game reset, so every input starts from the same state.
//
// scripts/fuzz builds this with clang and runs it over a corpus seeded from the assets.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "game/match/game_reset.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInput = "fuzz/input";

struct Place {
    fs::path folder;  // holds the asset folder and the preference files
    fs::path assets;
};

Place& Here() {
    static Place place;
    return place;
}

void WriteFile(const fs::path& file, std::string_view text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Every shipped file but the scenes and the build list, which are read as they are used.
void LoadShipped(const fs::path& shipped) {
    for (const auto& entry : fs::recursive_directory_iterator(shipped)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const fs::path relative = fs::relative(entry.path(), shipped).replace_extension();
        const std::string path = relative.generic_string();
        if (path.starts_with("scenes/") || path == "build") continue;
        try {
            engine::Assets::Load(path);
        } catch (const engine::ContentError& e) {
            engine::Log::Warning(std::string("content fuzzer: shipped file refused: ") + e.what());
        }
    }
}

void LoadAsset() {
    engine::Asset& asset = engine::Assets::Load(kInput);
    if (auto* t = dynamic_cast<engine::Template*>(&asset)) engine::Instantiate(*t);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Place& place = Here();
    std::string pattern = (fs::temp_directory_path() / "kh-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    place.folder = pattern;
    place.assets = place.folder / "assets";
    fs::create_directories(place.assets / "fuzz");
    const fs::path shipped = fs::absolute(engine::Assets::Root());
    for (const auto& entry : fs::directory_iterator(shipped))
        fs::create_symlink(entry.path(), place.assets / entry.path().filename());
    engine::Assets::SetRoot(place.assets);

    engine::Log::SetEcho(false);
    engine::Prefs::UseFile(place.folder / "prefs.json");
    engine::StartEngine();
    app::RegisterAllTypes();
    LoadShipped(shipped);
    // The folder goes when the run ends, however it ends.
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(Here().folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Place& place = Here();
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int kind = data[0] % 4;
    const fs::path file = kind == 3 ? place.folder / "fuzzed-prefs.json"
                                    : place.assets / (std::string(kInput) + ".json");
    WriteFile(file, text);
    try {
        switch (kind) {
            case 0:
                engine::LoadSceneContent(kInput);
                break;
            case 1:
                LoadAsset();
                break;
            case 2:
                engine::RegisterBuildScenes(kInput);
                break;
            default: {
                engine::PrefsStore store(file);
                store.GetInt("levelIndex");
                store.GetString("name");
                store.SetInt("levelIndex", 1);
                break;
            }
        }
    } catch (const engine::ContentError&) {
        // The answer a broken file should get.
    }
    engine::Assets::Unload(kInput);
    ResetGame();
    std::error_code ignored;
    fs::remove(place.folder / "fuzzed-prefs.json.corrupt", ignored);
    return 0;
}
