#include "toolkit/core/common_korvel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/class_registry.h"
#include "engine/core/handle.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/nav/navmesh.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"
#include "engine/ui/pointer.h"

namespace Korvel {

namespace {

engine::Ref<engine::Camera> mainCamera;

// Node-based, so a cached wait never moves when the table grows.
std::unordered_map<uint32_t, engine::WaitForSeconds>& WaitDictionary() {
    static std::unordered_map<uint32_t, engine::WaitForSeconds> waitDictionary;
    return waitDictionary;
}

// What the last IsOverUi call asked and found, kept for the debug overlay.
std::unique_ptr<engine::PointerEventData> eventDataCurrentPosition;
std::vector<engine::RaycastResult> results;

// `*` matches any run of characters (none too), `?` exactly one. Backtracks only to the
// last star, which is enough for these patterns and linear in practice.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// One module name and what looking it up gave; empty until asked.
struct ModuleLookup {
    std::string_view name;
    std::string_view found;
};
ModuleLookup korvelModule{"com.korvel", {}};
ModuleLookup toolsModule{"com.korvel.tools", {}};

std::string_view LoadModule(ModuleLookup& lookup) {
    if (!lookup.found.empty()) return lookup.found;
    if (engine::ClassRegistry::HasModule(lookup.name)) {
        lookup.found = lookup.name;
    } else {
        engine::Log::Info("Could not load module " + std::string(lookup.name) +
                          "; using the main module");
        lookup.found = engine::kMainModule;
    }
    return lookup.found;
}

}  // namespace

engine::Camera* CommonKorvel::Camera() {
    if (!mainCamera) mainCamera = engine::Camera::main();
    return mainCamera.Get();
}

const engine::WaitForSeconds* CommonKorvel::GetWait(float time) {
    auto [it, added] = WaitDictionary().try_emplace(std::bit_cast<uint32_t>(time));
    if (added) it->second.seconds = time;
    return &it->second;
}

engine::Tween CommonKorvel::Invoke(float duration, std::function<void()> callback) {
    // The tweened number is only a clock and nobody reads it, so it needs no storage; and
    // lambdas without captures keep the call free of the heap.
    engine::Tween tween =
        engine::TweenService::Get().To([] { return 0.0f; }, [](float) {}, 1.0f, duration);
    tween.OnComplete(std::move(callback));
    return tween;
}

bool CommonKorvel::IsOverUi() {
    engine::EventSystem* system = engine::EventSystem::current();
    eventDataCurrentPosition = std::make_unique<engine::PointerEventData>(system);
    eventDataCurrentPosition->position = engine::Pointer::position();
    results = {};
    if (!system) return false;
    system->RaycastAll(*eventDataCurrentPosition, results);
    return !results.empty();
}

float CommonKorvel::MaxWide(float x, float maxWide) {
    const float h = maxWide * 0.5f;
    if (x > h || std::isnan(x)) return h;
    if (x < maxWide * -0.5f) return maxWide * -0.5f;
    return x;
}

engine::Vector3 CommonKorvel::RandomNavMeshPosition() {
    const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
    const auto& indices = mesh.indices;
    if (indices.size() < 3)
        throw std::out_of_range(
            "RandomNavMeshPosition: the navigation mesh has fewer than three indices");
    // Any position in the index list, not only a triangle's first corner, so the three
    // corners may come from two neighbouring triangles. The draws (position, r1, r2) are
    // taken in this order so that a seed replays the same points.
    const int a = engine::Random::Range(0, static_cast<int>(indices.size()) - 3);
    const engine::Vector3& A = mesh.vertices.at(static_cast<size_t>(indices[a]));
    const engine::Vector3& B = mesh.vertices.at(static_cast<size_t>(indices[a + 1]));
    const engine::Vector3& C = mesh.vertices.at(static_cast<size_t>(indices[a + 2]));
    const float r1 = engine::Random::value();
    const engine::Vector3 p = A + (B - A) * r1;
    const float r2 = engine::Random::value();
    return p + (C - p) * r2;
}

std::vector<std::string> CommonKorvel::GetFiles(std::string_view sourceFolder,
                                                std::string_view filters,
                                                SearchOption searchOption) {
    namespace fs = std::filesystem;
    const fs::path root{std::string(sourceFolder)};
    std::vector<fs::path> files;
    const auto collect = [&files](const fs::directory_entry& entry) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    };
    if (searchOption == SearchOption::AllDirectories) {
        for (const auto& entry :
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
            collect(entry);
    } else {
        for (const auto& entry :
             fs::directory_iterator(root, fs::directory_options::skip_permission_denied))
            collect(entry);
    }
    // Directory order differs between file systems; sorting keeps the result the same on
    // every machine.
    std::sort(files.begin(), files.end());

    std::vector<std::string> out;
    size_t begin = 0;
    for (;;) {
        const size_t bar = filters.find('|', begin);
        const std::string_view pattern =
            filters.substr(begin, bar == std::string_view::npos ? bar : bar - begin);
        for (const fs::path& file : files)
            if (WildcardMatch(file.filename().string(), pattern)) out.push_back(file.string());
        if (bar == std::string_view::npos) break;
        begin = bar + 1;
    }
    return out;
}

std::string_view CommonKorvel::LoadCheck() {
    return LoadModule(korvelModule);
}

std::string_view CommonKorvel::LoadTools() {
    return LoadModule(toolsModule);
}

void CommonKorvel::ResetModuleLookups() {
    korvelModule.found = {};
    toolsModule.found = {};
}

}  // namespace Korvel
