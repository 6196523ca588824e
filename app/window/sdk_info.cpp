#include "app/window/sdk_info.h"

#include <imgui.h>

#include <memory>
#include <string>

#include "app/analytics_run.h"
#include "engine/scene/asset.h"
#include "reporting/sarvo_debug_ui_screen_info.h"
#include "reporting/sarvo_settings.h"

namespace app {

namespace {

using Plendix::Sarvo::Internal::SarvoDebugUIScreenInfo;

// Filled when the section is first opened, and again on Refresh; the advertising
// identifier's lines come with a later frame, as the platform answers.
struct Page {
    std::unique_ptr<SarvoDebugUIScreenInfo> screen;
    std::string error;

    void Fill() {
        screen = std::make_unique<SarvoDebugUIScreenInfo>();
        error.clear();
        try {
            screen->settings = &Plendix::Sarvo::LoadSarvoSettings();
        } catch (const engine::ContentError& e) {
            error = e.what();
        }
        screen->app = AppIdentity();
        screen->UpdateInfo();
    }
};

}  // namespace

void DrawSdkInfo() {
    static Page page;
    // A window of its own beside the debug window: inside it, which grows with its
    // content, the page would run off the bottom of the screen.
    ImGui::SetNextWindowPos(ImVec2(470, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowCollapsed(true, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    const bool open = ImGui::Begin(
        "SDK info", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    if (!open) {
        ImGui::End();
        return;
    }
    if (!page.screen || ImGui::SmallButton("Refresh")) page.Fill();
    if (!page.error.empty()) ImGui::TextWrapped("%s", page.error.c_str());
    for (const SarvoDebugUIScreenInfo::Row& row : page.screen->Page()) {
        if (row.label.empty()) {
            ImGui::TextUnformatted(row.text.c_str());
            continue;
        }
        ImGui::TextUnformatted(row.label.c_str());
        ImGui::SameLine(200);
        ImGui::TextUnformatted(row.text.c_str());
    }
    ImGui::End();
}

}  // namespace app
