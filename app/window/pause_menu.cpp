/*
 * Builds the pause menu from the engine's UI objects and turns keys, gamepad buttons and clicks
 * into choices. The first Show(true) builds the objects; later calls only switch them on and off.
 * Resume, Restart and Quit are not carried out here: they are left in action_ until the owner
 * collects them with TakeAction. Volume and mute act on the audio at once, and Mirror copies the
 * audio's values back into the controls on each Frame while the menu is shown. MenuKeyOf
 * translates an SDL event into the MenuKey that Key expects.
 */
#include "app/window/pause_menu.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/audio/audio.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace app {

namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::Transform;
using engine::Vector2;

// Over the scene's pages (sorting order 0) and anything a level adds.
constexpr int32_t kSortingOrder = 100;
// The pages' look: the orange of their buttons on their dark panels.
constexpr Color kOrange{1, 0.55f, 0.12f, 1}, kPanel{0.07f, 0.08f, 0.11f, 0.92f};
constexpr Color kTrack{1, 1, 1, 0.18f}, kWhite{1, 1, 1, 1};
constexpr float kVolumeStep = 0.1f;

RectTransform& Element(const std::string& name, Transform& parent, Vector2 size,
                       Vector2 position = {0, 0}) {
    GameObject& o = engine::World::Get().CreateObject(name, &parent);
    RectTransform& r = o.AddComponent<RectTransform>();
    r.sizeDelta = size;
    r.anchoredPosition(position);
    return r;
}

// Stretched over its parent, less `inset` on each side.
RectTransform& Filling(const std::string& name, Transform& parent, Vector2 inset = {0, 0}) {
    // Once the anchors sit on the parent's corners, sizeDelta is what is added to the parent's
    // size: an inset of 10 gives -20, which takes 10 from each side.
    RectTransform& r = Element(name, parent, {-2 * inset.x, -2 * inset.y});
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    return r;
}

// `takesPointer` decides whether the image catches presses or lets them through to what lies
// behind it; a fully transparent image can still catch them.
engine::Image& Panel(RectTransform& r, const Color& color, float radius, bool takesPointer) {
    engine::Image& image = r.gameObject().AddComponent<engine::Image>();
    image.color(color);
    image.cornerRadius = radius;
    image.raycastTarget = takesPointer;
    return image;
}

engine::Text& Label(RectTransform& r, const std::string& words, int32_t size,
                    engine::TextAnchor alignment = engine::TextAnchor::MiddleCenter) {
    engine::Text& text = r.gameObject().AddComponent<engine::Text>();
    text.text(words);
    text.fontSize = size;
    text.fontStyle = engine::FontStyle::Bold;
    text.alignment = alignment;
    text.color(kWhite);
    // The words let the pointer through, so a press on them counts for the panel they stand on.
    text.raycastTarget = false;
    return text;
}

engine::Button& MakeButton(const std::string& name, const std::string& words, Transform& panel,
                           float y) {
    RectTransform& r = Element(name, panel, {340, 64}, {0, y});
    Panel(r, kOrange, 32, true);
    engine::Button& button = r.gameObject().AddComponent<engine::Button>();
    engine::Shadow& shadow = r.gameObject().AddComponent<engine::Shadow>();
    shadow.effectColor = {0, 0, 0, 0.3f};
    shadow.effectDistance = {0, -4};
    // The words sit on a child stretched over the button, which centres them whatever the button's
    // size.
    Label(Filling("Text", r.transform()), words, 30);
    return button;
}

}  // namespace

// Mouse motion, mouse buttons and touches count; the wheel does not.
bool IsPointerEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return true;
        default:
            return false;
    }
}

// Only presses give a key, releases give none. Back comes from the gamepad's B alone: Escape
// yields nothing here. A held arrow key repeats and so keeps moving the selection.
std::optional<MenuKey> MenuKeyOf(const SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
        switch (e.key.keysym.sym) {
            case SDLK_UP:
            case SDLK_w:
                return MenuKey::Up;
            case SDLK_DOWN:
            case SDLK_s:
                return MenuKey::Down;
            case SDLK_LEFT:
            case SDLK_a:
                return MenuKey::Left;
            case SDLK_RIGHT:
            case SDLK_d:
                return MenuKey::Right;
            // Repeats are refused for these keys, or holding one down on the mute row would flip
            // it over and over.
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_SPACE:
                // Alt+Enter is fullscreen's.
                if ((e.key.keysym.mod & KMOD_ALT) || e.key.repeat) return std::nullopt;
                return MenuKey::Submit;
            default:
                return std::nullopt;
        }
    }
    if (e.type != SDL_CONTROLLERBUTTONDOWN) return std::nullopt;
    switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return MenuKey::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return MenuKey::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return MenuKey::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return MenuKey::Right;
        case SDL_CONTROLLER_BUTTON_A:
            return MenuKey::Submit;
        case SDL_CONTROLLER_BUTTON_B:
            return MenuKey::Back;
        default:
            return std::nullopt;
    }
}

PauseMenu::~PauseMenu() {
    // The buttons' listeners hold `this`, so the objects must not stay behind when the menu goes.
    // A menu that was never shown has nothing to destroy.
    if (GameObject* root = root_.Get()) engine::World::Get().Destroy(*root);
}

bool PauseMenu::shown() const {
    const GameObject* root = root_.Get();
    return root && root->activeSelf();
}

void PauseMenu::Show(bool on) {
    // Hiding a menu that was never built makes nothing and returns below.
    if (on && !root_) Build();
    GameObject* root = root_.Get();
    if (!root) return;
    root->SetActive(on);
    // Cleared on hiding as well as on showing, so a choice must be collected with TakeAction
    // before Show(false), or it is lost.
    action_ = PauseAction::None;
    if (!on) return;
    // Each opening starts from Resume, wherever the selection was left.
    Highlight(Resume);
    Mirror();
}

void PauseMenu::Frame() {
    // Volume or mute may change by other means while the menu is open; the controls follow.
    if (shown()) Mirror();
}

PauseAction PauseMenu::TakeAction() {
    // Reading clears it, so a choice is reported once. If two are made before the call, the later
    // one wins.
    const PauseAction action = action_;
    action_ = PauseAction::None;
    return action;
}

void PauseMenu::Mirror() {
    // Set without notifying: the listeners would otherwise write the value just read straight back
    // to the audio.
    if (engine::Slider* volume = volume_.Get())
        volume->SetValueWithoutNotify(engine::Audio::volume());
    if (engine::Toggle* mute = mute_.Get()) mute->SetIsOnWithoutNotify(engine::Audio::muted());
}

void PauseMenu::Key(MenuKey key) {
    if (!shown()) return;
    switch (key) {
        case MenuKey::Up:
            // Adding kItems first keeps the left side from going negative, where % would give -1:
            // with five items, up from 0 is (0 + 4) % 5 = 4, the last.
            Highlight((selected_ + kItems - 1) % kItems);
            break;
        case MenuKey::Down:
            Highlight((selected_ + 1) % kItems);
            break;
        case MenuKey::Back:
            action_ = PauseAction::Resume;
            break;
        case MenuKey::Left:
        case MenuKey::Right: {
            // Left and Right matter on two items only. Volume moves by a step, 0.5 to 0.4 on Left,
            // through the notifying setter so that the audio hears of it; mute flips on either
            // key.
            const float sign = key == MenuKey::Left ? -1.0f : 1.0f;
            if (selected_ == Volume)
                if (engine::Slider* volume = volume_.Get())
                    volume->value(volume->value() + sign * kVolumeStep);
            if (selected_ == Mute)
                if (engine::Toggle* mute = mute_.Get(); mute && mute->IsInteractable())
                    mute->isOn(!mute->isOn());
            break;
        }
        case MenuKey::Submit:
            // Acts by the component found on the item's own object: a button is pressed as by a
            // click, a toggle is flipped. The volume row has neither, its slider being on a child,
            // so Submit does nothing there.
            if (Transform* item = items_[selected_].Get()) {
                if (auto* button = item->gameObject().GetComponent<engine::Button>())
                    button->Press();
                if (auto* mute = item->gameObject().GetComponent<engine::Toggle>();
                    mute && mute->IsInteractable())
                    mute->isOn(!mute->isOn());
            }
            break;
    }
}

void PauseMenu::Highlight(int32_t item) {
    // The selection is stored before the tests below, so it holds even when there is no highlight
    // to move.
    selected_ = std::clamp<int32_t>(item, 0, kItems - 1);
    RectTransform* highlight = highlight_.Get();
    Transform* target = items_[selected_].Get();
    if (!highlight || !target) return;
    const auto* rect = target->gameObject().GetComponent<RectTransform>();
    // Copying the position works because the highlight and the items are all direct children of
    // the panel, with like anchors. The frame stands out 7 units on each side: a 340 x 64 button
    // gets 354 x 78.
    highlight->anchoredPosition(rect ? rect->anchoredPosition() : Vector2{0, 0});
    highlight->sizeDelta = (rect ? rect->sizeDelta : Vector2{340, 64}) + Vector2{14, 14};
}

void PauseMenu::Build() {
    engine::World& world = engine::World::Get();
    GameObject& root = world.CreateObject(kPauseMenu);
    root.AddComponent<engine::Canvas>().sortingOrder = kSortingOrder;
    // As the scene's pages: authored at 1280 x 720, scaled to the window's height.
    engine::CanvasScaler& scaler = root.AddComponent<engine::CanvasScaler>();
    scaler.referenceResolution = {1280, 720};
    scaler.matchWidthOrHeight = 1;
    root.AddComponent<engine::GraphicRaycaster>();
    // Highlight and Mirror are left to Show, which calls them after the build, once items_ and the
    // controls are set.
    root_ = &root;

    // The whole screen, dimmed, takes the presses that miss the panel.
    Panel(Filling("Backdrop", root.transform()), {0, 0, 0, 0.5f}, 0, true);
    RectTransform& panel = Element("Panel", root.transform(), {480, 560}, {0, -5});
    Panel(panel, kPanel, 30, true);
    Transform& p = panel.transform();
    // Under the items, so they are drawn over it.
    RectTransform& highlight = Element("Highlight", p, {354, 78});
    Panel(highlight, {1, 1, 1, 0.22f}, 39, false);
    highlight_ = &highlight;

    Label(Element("Title", p, {440, 70}, {0, 215}), "Paused", 52);

    engine::Button& resume = MakeButton("Resume", "Resume", p, 130);
    // The click only notes the choice; the owner acts on it later, outside the button's own
    // callback.
    resume.onClick().AddListener([this] { action_ = PauseAction::Resume; });
    engine::Button& restart = MakeButton("Restart", "Restart match", p, 50);
    restart.onClick().AddListener([this] { action_ = PauseAction::Restart; });

    // Volume: its caption, and the bar: a track, the fill over it, pressed and dragged.
    RectTransform& volumeRow = Element("Volume", p, {340, 56}, {0, -35});
    Label(Element("Caption", volumeRow.transform(), {110, 56}, {-115, 0}), "Volume", 24,
          engine::TextAnchor::MiddleLeft);
    // The row runs from -170 to 170: the caption takes -170 to -60, the bar -50 to 170, with 10
    // between them.
    RectTransform& bar = Element("Slider", volumeRow.transform(), {220, 36}, {60, 0});
    Panel(bar, {0, 0, 0, 0}, 0, true);  // the whole row's height takes a press, not the track
    RectTransform& track = Element("Track", bar.transform(), {220, 14});
    Panel(track, kTrack, 7, false);
    RectTransform& fill = Filling("Fill", track.transform());
    Panel(fill, kOrange, 7, false);
    engine::Slider& volume = bar.gameObject().AddComponent<engine::Slider>();
    // The slider sizes this rectangle to its value, inside the track that is its parent.
    volume.fillRect = &fill;
    // Set before the listener is added, and silently, so that building the menu changes nothing in
    // the audio.
    volume.SetValueWithoutNotify(engine::Audio::volume());
    volume.onValueChanged().AddListener([](float v) { engine::Audio::SetVolume(v); });
    volume_ = &volume;

    // Mute: a box with a check, and its caption; the whole row flips it.
    RectTransform& muteRow = Element("Mute", p, {340, 56}, {0, -105});
    Panel(muteRow, {0, 0, 0, 0}, 0, true);
    // A width of 34 centred at -153 puts the left edge at -170, in line with the volume caption.
    RectTransform& box = Element("Box", muteRow.transform(), {34, 34}, {-153, 0});
    box.anchorMin = box.anchorMax = {0.5f, 0.5f};
    Panel(box, {1, 1, 1, 0.95f}, 7, false);
    engine::Text& check = Label(Filling("Checkmark", box.transform()), "\u2714", 26);
    check.color({0.1f, 0.1f, 0.12f, 1});
    Label(Element("Caption", muteRow.transform(), {270, 56}, {35, 0}), "Mute", 24,
          engine::TextAnchor::MiddleLeft);
    engine::Toggle& mute = muteRow.gameObject().AddComponent<engine::Toggle>();
    // The check is what the toggle shows when on and hides when off.
    mute.graphic = &check;
    // The row is see-through: no state tint to show on it.
    mute.targetGraphic = nullptr;
    mute.SetIsOnWithoutNotify(engine::Audio::muted());
    mute.onValueChanged().AddListener([](bool on) { engine::Audio::SetMuted(on); });
    mute_ = &mute;

    engine::Button& quit = MakeButton("Quit", "Quit", p, -195);
    quit.onClick().AddListener([this] { action_ = PauseAction::Quit; });

    // Indexed by the same names that Key and Highlight use; the arrow keys walk the indices, not
    // the heights on the panel. Volume and Mute are entered as whole rows, so the highlight frames
    // the caption together with its control.
    items_[Resume] = &resume.transform();
    items_[Restart] = &restart.transform();
    items_[Volume] = &volumeRow.transform();
    items_[Mute] = &muteRow.transform();
    items_[Quit] = &quit.transform();
}

}  // namespace app
