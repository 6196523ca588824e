#pragma once
// A canvas built in code and stepped frame by frame: an overlay canvas with a scaler and a
// raycaster, an event system, and helpers that add anchored elements under it. The screen
// is whatever size the test gives Screen (the late step lays the canvas out at it).

#include <gtest/gtest.h>

#include <string>

#include "engine/render/screen.h"
#include "engine/runtime/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"

namespace engine::ui_test {

inline constexpr float kFrame = 1.0f / 60.0f;

struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 size{100, 100};
    Vector2 position{0, 0};
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngine();
        Screen::currentResolution({1280, 720, 60});
        GameObject& root = World::Get().CreateObject("Canvas");
        canvas = &root.AddComponent<Canvas>();
        scaler = &root.AddComponent<CanvasScaler>();
        scaler->referenceResolution = {1280, 720};
        scaler->matchWidthOrHeight = 1;
        root.AddComponent<GraphicRaycaster>();
        World::Get().CreateObject("EventSystem").AddComponent<EventSystem>();
    }
    void TearDown() override {
        ResetEngine();
        Screen::currentResolution({});
    }

    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) World::Get().Frame(kFrame);
    }

    // An element under `parent` (the canvas when none).
    RectTransform& Element(const std::string& name, const Placement& p,
                           Transform* parent = nullptr) {
        GameObject& o = World::Get().CreateObject(name, parent ? parent : &canvas->transform());
        RectTransform& r = o.AddComponent<RectTransform>();
        r.anchorMin = p.anchorMin;
        r.anchorMax = p.anchorMax;
        r.pivot = p.pivot;
        r.sizeDelta = p.size;
        r.anchoredPosition(p.position);
        return r;
    }
    // An element with a plain panel on it, which takes raycasts.
    Image& Panel(const std::string& name, const Placement& p, Transform* parent = nullptr) {
        return Element(name, p, parent).gameObject().AddComponent<Image>();
    }

    Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
};

// A rectangle on the screen, pixels from the bottom left.
struct ScreenRect {
    float x0, y0, x1, y1;
};

inline ScreenRect OnScreen(const RectTransform& r) {
    const auto corners = r.GetWorldCorners();
    return {corners[0].x, corners[0].y, corners[2].x, corners[2].y};
}

inline ::testing::AssertionResult Near(const ScreenRect& a, const ScreenRect& b,
                                       float eps = 0.02f) {
    if (std::abs(a.x0 - b.x0) <= eps && std::abs(a.y0 - b.y0) <= eps &&
        std::abs(a.x1 - b.x1) <= eps && std::abs(a.y1 - b.y1) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x0 << ", " << a.y0 << ")-(" << a.x1 << ", " << a.y1 << ") instead of ("
           << b.x0 << ", " << b.y0 << ")-(" << b.x1 << ", " << b.y1 << ")";
}

}  // namespace engine::ui_test
