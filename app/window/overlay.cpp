#include "app/window/overlay.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/window/sdk_info.h"
#include "engine/graph/events.h"
#include "engine/input/input.h"
#include "engine/input/joystick.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navmesh.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toggle.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "game/guys/score_hole.h"
#include "toolkit/core/korvel_extensions_scene.h"
#include "toolkit/scoring/score_manager.h"

namespace app {

namespace {

// The screens are laid out on a canvas 720 units high around its centre, y up: what a
// 16:9 desktop window shows of the phone layout, scaled to the window's height.
constexpr float kCanvasHeight = 720;

ImU32 Rgba(const engine::Color& c, float alpha = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a * alpha));
}

// The log's colour markup has no meaning here: the words stay, the tags go.
std::string PlainText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    for (char c : text) {
        if (c == '<') inTag = true;
        if (!inTag) out += c;
        if (c == '>') inTag = false;
    }
    return out;
}

ImVec2 CanvasToScreen(const engine::Vector3& p, const engine::Vector2& screen) {
    const float s = screen.y / kCanvasHeight;
    return ImVec2(screen.x / 2 + p.x * s, screen.y / 2 - p.y * s);
}

engine::Transform* Child(engine::GameObject* root, const char* name) {
    return root ? Korvel::KorvelExtensions::FindChildByName(root->transform(), name) : nullptr;
}

// Text centred on a point (or starting at it), on a dark band so it reads over the arena.
void Label(ImDrawList& draw, const ImVec2& at, const std::string& text, float size, ImU32 color,
           bool band, bool fromLeft = false, float alpha = 1) {
    ImFont* font = ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, text.c_str());
    const ImVec2 corner(fromLeft ? at.x : at.x - extent.x / 2, at.y - extent.y / 2);
    if (band)
        draw.AddRectFilled(ImVec2(corner.x - 6, corner.y - 2),
                           ImVec2(corner.x + extent.x + 6, corner.y + extent.y + 2),
                           IM_COL32(0, 0, 0, static_cast<int>(110 * alpha)), 4);
    draw.AddText(font, size, corner, color, text.c_str());
}

// The opacity the canvas groups above a graphic give it, up to the page.
float GroupAlpha(const engine::Transform& t, const engine::Transform& page) {
    float alpha = 1;
    for (const engine::Transform* p = &t; p && p != &page; p = p->parent())
        if (const auto* group = p->gameObject().GetComponent<engine::CanvasGroup>())
            alpha *= group->alpha();
    return alpha;
}

enum class Screen { Start, Match, Result };

Screen CurrentScreen(engine::GameObject* ui) {
    if (GuyGameRunning()) return Screen::Match;
    // The result view fills its texts at the end of a match; a new scene starts them empty.
    if (engine::Transform* ranking = Child(ui, "Ranking"))
        if (const auto* text = ranking->gameObject().GetComponent<engine::Text>();
            text && !text->text().empty())
            return Screen::Result;
    return Screen::Start;
}

}  // namespace

PauseAction Overlay::Draw(const OverlayFrame& frame) {
    DrawScreens(frame);
    DrawNames(frame);
    DrawJoystick(frame);
    if (frame.debug) DrawDebug(frame);
    return frame.paused ? DrawPause(frame) : PauseAction::None;
}

void Overlay::DrawScreens(const OverlayFrame& frame) {
    engine::GameObject* ui = engine::World::Get().Find("UIMapNew");
    if (!ui) return;
    const Screen screen = CurrentScreen(ui);
    const char* pageName = screen == Screen::Start   ? "StartPage"
                           : screen == Screen::Match ? "HUD"
                                                     : "ResultPage";
    engine::Transform* page = Child(ui, pageName);
    if (!page || !page->gameObject().activeInHierarchy()) return;

    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    const float scale = frame.screen.y / kCanvasHeight;
    const bool title = screen != Screen::Match;
    for (engine::Text* text : page->gameObject().GetComponentsInChildren<engine::Text>()) {
        const std::string shown = PlainText(text->text());
        const float alpha = std::clamp(GroupAlpha(text->transform(), *page), 0.f, 1.f);
        if (shown.empty() || alpha < 0.02f) continue;
        const ImVec2 at = CanvasToScreen(text->transform().position(), frame.screen);
        const std::string& name = text->gameObject().name();
        const bool button = name == "StartButton" || name == "NextButton";
        const float size = (title ? 34.f : 24.f) * scale;
        // A leaderboard row's name starts where the row puts it and runs right.
        Label(draw, at, shown, size, Rgba(text->color(), alpha), !title || button, name == "Name",
              alpha);
        if (!button || !frame.pressesAllowed) continue;
        // The words are the button: a press on them, Enter or Space, or the gamepad's A or
        // Start sends the page its event.
        ImFont* font = ImGui::GetFont();
        const ImVec2 extent = font->CalcTextSizeA(size, 1e9f, 0, shown.c_str());
        ImGui::SetNextWindowPos(ImVec2(at.x - extent.x / 2 - 8, at.y - extent.y / 2 - 4));
        ImGui::SetNextWindowSize(ImVec2(extent.x + 16, extent.y + 8));
        ImGui::Begin(name.c_str(), nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
        ImGui::SetCursorPos(ImVec2(0, 0));
        const bool pressed = ImGui::InvisibleButton("press", ImVec2(extent.x + 16, extent.y + 8));
        ImGui::End();
        const bool enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space), false);
        const bool pad = engine::Input::GetKeyDown(engine::KeyCode::GamepadA) ||
                         engine::Input::GetKeyDown(engine::KeyCode::GamepadStart);
        if (pressed || pad || (enter && !ImGui::GetIO().WantCaptureKeyboard))
            engine::graph::TriggerCustomEvent(page->gameObject(),
                                              screen == Screen::Start ? "Start" : "Next");
    }

    if (screen != Screen::Match) return;
    if (engine::Transform* follow = Child(ui, "FollowToggle"))
        if (auto* toggle = follow->gameObject().GetComponent<engine::Toggle>()) {
            const ImVec2 at = CanvasToScreen(follow->position(), frame.screen);
            ImGui::SetNextWindowPos(ImVec2(at.x - 60 * scale, at.y - 14 * scale));
            ImGui::Begin("FollowToggle", nullptr,
                         ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoFocusOnAppearing);
            bool on = toggle->isOn();
            if (ImGui::Checkbox("Follow", &on) && frame.pressesAllowed) toggle->isOn(on);
            ImGui::End();
        }
}

void Overlay::DrawNames(const OverlayFrame& frame) {
    if (!frame.toScreen) return;
    ImDrawList& draw = *ImGui::GetBackgroundDrawList();
    const float size = std::max(14.f, 18.f * frame.screen.y / kCanvasHeight);
    for (PlayerBody* guy : engine::World::Get().FindObjectsByType<PlayerBody>(false)) {
        const std::optional<engine::Vector2> at =
            frame.toScreen(guy->transform().position() + engine::Vector3(0, 2.2f, 0));
        if (!at) continue;
        const std::string name = guy->NPC ? PlainText(guy->gameObject().name()) : "You";
        Label(draw, ImVec2(at->x, at->y), name, size,
              guy->NPC ? IM_COL32(255, 215, 210, 255) : IM_COL32(200, 220, 255, 255), true);
    }
}

void Overlay::DrawJoystick(const OverlayFrame& frame) {
    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    const float k = frame.pixelsPerPoint > 0 ? 1 / frame.pixelsPerPoint : 1;
    // Input's pixels run from the bottom left; ImGui's points from the top left.
    const auto point = [&](const engine::Vector2& p) {
        return ImVec2(p.x * k, frame.screen.y - p.y * k);
    };
    for (engine::OnScreenJoystick* stick :
         engine::World::Get().FindObjectsByType<engine::OnScreenJoystick>(false)) {
        const engine::JoystickVisual v = stick->Visual();
        if (!v.shown) continue;
        draw.AddCircleFilled(point(v.center), v.radius * k, IM_COL32(255, 255, 255, 40), 48);
        draw.AddCircle(point(v.center), v.radius * k, IM_COL32(255, 255, 255, 140), 48, 3);
        draw.AddCircleFilled(point(v.knob), v.radius * k * 0.42f, IM_COL32(255, 255, 255, 170), 32);
    }
}

PauseAction Overlay::DrawPause(const OverlayFrame& frame) {
    PauseAction action = PauseAction::None;
    ImGui::SetNextWindowPos(ImVec2(frame.screen.x / 2, frame.screen.y / 2), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::Begin("Paused", nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    const ImVec2 button(220, 0);
    if (ImGui::Button("Resume", button)) action = PauseAction::Resume;
    if (ImGui::Button("Restart match", button)) action = PauseAction::Restart;
    if (ImGui::Button("Quit", button)) action = PauseAction::Quit;
    ImGui::End();
    return action;
}

void Overlay::DrawDebug(const OverlayFrame& frame) {
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Debug (F3)", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("%.0f frames a second", frame.framesPerSecond);
    const engine::FrameProfile& profile = engine::FrameProfile::Get();
    if (profile.frames() > 0) {
        const double perFrame = 1e6 / static_cast<double>(profile.frames());
        ImGui::Text("%.0f us a frame", profile.totalSeconds() * perFrame);
        for (int i = 0; i < profile.nameCount(); ++i)
            ImGui::Text("  %-16.*s %7.1f us", static_cast<int>(profile.name(i).size()),
                        profile.name(i).data(), profile.namedSeconds(i) * perFrame);
    }
    if (ImGui::BeginTable("guys", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (const char* head : {"guy", "state", "brain", "score", "lock"})
            ImGui::TableSetupColumn(head);
        ImGui::TableHeadersRow();
        const Korvel::ScoreManager* scores = Korvel::ScoreManager::instance.Get();
        for (PlayerBody* guy : engine::World::Get().FindObjectsByType<PlayerBody>(true)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(PlainText(guy->gameObject().name()).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(std::string(engine::EnumName(guy->CurrentState())).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(guy->NPC ? std::string(engine::EnumName(guy->NpcState())).c_str()
                                            : "-");
            ImGui::TableNextColumn();
            Korvel::PlayerScoreRow row =
                scores ? Korvel::ScoreManagerEx::Find(
                             scores->Players(), engine::Ref<engine::Transform>(&guy->transform()))
                       : nullptr;
            ImGui::Text("%d%s", row ? row->score : 0, row && row->dead ? " (dead)" : "");
            ImGui::TableNextColumn();
            const RadarSystem* radar = guy->radar.Get();
            const PlayerBody* locked = radar ? radar->lockTo.Get() : nullptr;
            ImGui::TextUnformatted(locked ? PlainText(locked->gameObject().name()).c_str() : "");
        }
        ImGui::EndTable();
    }
    DrawSdkInfo();
    ImGui::End();
}

void Overlay::DrawWorldDebug(WorldLines& lines) {
    engine::World& world = engine::World::Get();
    const engine::Color solid{0.8f, 0.8f, 0.8f, 0.6f};
    const engine::Color trigger{0.2f, 0.9f, 1.0f, 0.8f};
    const engine::Color radar{1.0f, 0.85f, 0.1f, 0.9f};
    for (engine::BoxCollider* box : world.FindObjectsByType<engine::BoxCollider>(false)) {
        if (!box->enabled()) continue;
        const engine::Transform& t = box->transform();
        const bool hole = box->gameObject().GetComponent<ScoreHole>() != nullptr;
        lines.WireBox(t.TransformPoint(box->center()), box->size() * t.lossyScale() * 0.5f,
                      t.rotation(), hole ? trigger : solid);
    }
    for (engine::SphereCollider* sphere : world.FindObjectsByType<engine::SphereCollider>(false)) {
        if (!sphere->enabled()) continue;
        const engine::Transform& t = sphere->transform();
        const bool isRadar = sphere->gameObject().GetComponent<RadarSystem>() != nullptr;
        lines.WireSphere(t.TransformPoint(sphere->center()), sphere->radius(),
                         isRadar ? radar : (sphere->isTrigger() ? trigger : solid));
    }
    for (engine::CharacterController* capsule :
         world.FindObjectsByType<engine::CharacterController>(false)) {
        if (!capsule->enabled()) continue;
        const engine::Transform& t = capsule->transform();
        const engine::Vector3 c = t.TransformPoint(capsule->center());
        const float half = std::max(0.f, capsule->height() / 2 - capsule->radius());
        lines.WireSphere(c + engine::Vector3(0, half, 0), capsule->radius(), solid);
        lines.WireSphere(c - engine::Vector3(0, half, 0), capsule->radius(), solid);
    }
    // The walkable ground, and where each agent is heading.
    const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
    const engine::Color walkable{0.3f, 1.0f, 0.4f, 0.5f};
    const engine::Vector3 lift(0, 0.03f, 0);
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            lines.Line(mesh.vertices[static_cast<size_t>(mesh.indices[i + e])] + lift,
                       mesh.vertices[static_cast<size_t>(mesh.indices[i + (e + 1) % 3])] + lift,
                       walkable);
    for (engine::NavMeshAgent* agent : world.FindObjectsByType<engine::NavMeshAgent>(false)) {
        if (!agent->isActiveAndEnabled() || !agent->hasPath()) continue;
        lines.Line(agent->transform().position() + lift, agent->destination() + lift,
                   engine::Color{1.0f, 0.4f, 1.0f, 0.9f});
    }
}

}  // namespace app
