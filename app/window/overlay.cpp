/*
 * Draws the joystick and the debug overlay from the game's state as it stands. Draw runs inside an
 * ImGui frame: the joystick goes on the foreground list, the debug window appears only when the
 * frame's `debug` is set. DrawWorldDebug stands apart: it uses no ImGui and tests no flag, so its
 * caller decides when it runs, and it hands the shapes of colliders, walkable ground and agents to
 * a WorldLines. Objects are looked up in the world anew on each call, so no reference is held from
 * one frame to the next.
 */
#include "app/window/overlay.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/window/sdk_info.h"
#include "engine/input/joystick.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navmesh.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/scene/frame_profile.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_renderer.h"
#include "game/guys/player_body.h"
#include "game/guys/radar_system.h"
#include "game/guys/score_hole.h"
#include "toolkit/scoring/score_manager.h"

namespace app {

namespace {

// The log's colour markup has no meaning here: the words stay, the tags go.
std::string PlainText(const std::string& text) {
    // Copies what stands outside angle brackets: the name Ann between an opening and a closing tag
    // comes out as Ann. The closing bracket is tested after the copy, so it goes with its tag. A
    // '<' that is never closed drops the rest of the text; a '>' outside a tag stays.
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

}  // namespace

void Overlay::Draw(const OverlayFrame& frame) {
    DrawJoystick(frame);
    if (frame.debug) DrawDebug(frame);
}

void Overlay::DrawJoystick(const OverlayFrame& frame) {
    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    // At 2 pixels a point k is 0.5, and on a screen 720 points high the pixel (200, 100) lands at
    // point (100, 670). A ratio of zero or less counts as 1, so nothing divides by zero.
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

void Overlay::DrawDebug(const OverlayFrame& frame) {
    // Only the first placing: the window can be dragged afterwards, and since its settings are not
    // saved it starts here again on the next run.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Debug (F3)", nullptr,
                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
    ImGui::Text("%.0f frames a second", frame.framesPerSecond);
    if (const engine::UiRenderer* ui = frame.ui) {
        const engine::UiRenderer::Stats& u = ui->stats();
        ImGui::Text("UI: %d draw calls, %d quads, %.3f ms", u.drawCalls, u.quads,
                    u.cpuMilliseconds);
    }
    const engine::FrameProfile& profile = engine::FrameProfile::Get();
    if (profile.frames() > 0) {
        // Turns total seconds into average microseconds a frame: 0.5 s over 100 frames is 0.5 *
        // 10000 = 5000 us. The test above keeps the division from meeting zero frames.
        const double perFrame = 1e6 / static_cast<double>(profile.frames());
        ImGui::Text("%.0f us a frame", profile.totalSeconds() * perFrame);
        for (int i = 0; i < profile.nameCount(); ++i)
            ImGui::Text("  %-16.*s %7.1f us", static_cast<int>(profile.name(i).size()),
                        profile.name(i).data(), profile.namedSeconds(i) * perFrame);
    }
    // EndTable is owed only when the table began, so it stays inside this block; End, below, is
    // owed whatever Begin returned.
    if (ImGui::BeginTable("guys", 5, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        for (const char* head : {"guy", "state", "brain", "score", "lock"})
            ImGui::TableSetupColumn(head);
        ImGui::TableHeadersRow();
        const Korvel::ScoreManager* scores = Korvel::ScoreManager::instance.Get();
        for (PlayerBody* guy : engine::World::Get().FindObjectsByType<PlayerBody>(true)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Unformatted, so a percent sign in a nickname is printed and not read as a format.
            ImGui::TextUnformatted(PlainText(guy->gameObject().name()).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(std::string(engine::EnumName(guy->CurrentState())).c_str());
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(guy->NPC ? std::string(engine::EnumName(guy->NpcState())).c_str()
                                            : "-");
            ImGui::TableNextColumn();
            // With no score manager, or no row for this guy, the score shows as 0.
            Korvel::PlayerScoreRow row =
                scores ? Korvel::ScoreManagerEx::Find(
                             scores->Players(), engine::Ref<engine::Transform>(&guy->transform()))
                       : nullptr;
            ImGui::Text("%d%s", row ? row->score : 0, row && row->dead ? " (dead)" : "");
            ImGui::TableNextColumn();
            // A guy may lack a radar, and a radar a target; either way the cell stays empty.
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
        // A hole is told by the ScoreHole on the same object, not by the collider's trigger flag.
        const bool hole = box->gameObject().GetComponent<ScoreHole>() != nullptr;
        // WireBox wants half extents in world units: a side of 2 under a scale of 3 gives 3.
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
        // From the centre to the middle of each end cap: height 2 and radius 0.5 give 0.5, so the
        // two spheres reach 1 up and 1 down. A capsule no taller than its diameter gives 0, and
        // the spheres coincide.
        const float half = std::max(0.f, capsule->height() / 2 - capsule->radius());
        lines.WireSphere(c + engine::Vector3(0, half, 0), capsule->radius(), solid);
        lines.WireSphere(c - engine::Vector3(0, half, 0), capsule->radius(), solid);
    }
    // The walkable ground, and where each agent is heading.
    const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
    const engine::Color walkable{0.3f, 1.0f, 0.4f, 0.5f};
    // Raises the lines a little, so that the ground they lie on does not swallow them.
    const engine::Vector3 lift(0, 0.03f, 0);
    // Three indices make a triangle, and `i + 2` keeps an incomplete last group from being read.
    // The modulo closes the outline: edges 0-1, 1-2, 2-0. An edge shared by two triangles is drawn
    // twice.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            lines.Line(mesh.vertices[static_cast<size_t>(mesh.indices[i + e])] + lift,
                       mesh.vertices[static_cast<size_t>(mesh.indices[i + (e + 1) % 3])] + lift,
                       walkable);
    for (engine::NavMeshAgent* agent : world.FindObjectsByType<engine::NavMeshAgent>(false)) {
        // The line runs straight to the destination and does not follow the path's corners.
        if (!agent->isActiveAndEnabled() || !agent->hasPath()) continue;
        lines.Line(agent->transform().position() + lift, agent->destination() + lift,
                   engine::Color{1.0f, 0.4f, 1.0f, 0.9f});
    }
}

}  // namespace app
