// make_content: writes the default content that is built in code: the two guy templates
// and the arenas (assets/templates/guys/*.json, assets/templates/levels/*.json). Run it
// after changing what they are built from (the engine's humanoid, ragdoll or walking
// character, or the generators in tools/content/), and commit what it writes:
//
//   cmake --preset test -B build/content && cmake --build build/content --target make_content
//   build/content/tools/make_content            # writes into ./assets, or:
//   build/content/tools/make_content <assets folder>
//
// The content tests fail while the files differ from what this would write.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/registration.h"
#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "engine/scene/asset.h"
#include "tools/content/default_content.h"
#include "tools/content/template_writer.h"

int main(int argc, char** argv) {
    const std::filesystem::path root = argc > 1 ? argv[1] : "assets";
    engine::Assets::SetRoot(root);
    engine::StartEngine();
    app::RegisterAllTypes();
    try {
        for (const content_tools::ArenaFile& f : content_tools::AllGeneratedFiles()) {
            const std::filesystem::path file = root / (f.path + ".json");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << content_tools::FormatContent(f.content);
            std::cout << "wrote " << file.string() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "make_content: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
