/*
 * Turns queued device events into the input state of one frame. The Queue functions only append to
 * a list; ApplyQueued advances the frame counter and plays that list in order into the key, axis
 * and pointer records that the getters read. Presses and releases are stamped with the frame
 * number, so asking whether one just happened is a comparison with the current frame. Key presses
 * also wait for a fixed step to claim them, which GetKeyDown and OnFixedStep settle between them.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/core/time.h"

namespace engine {

namespace {

struct KeyState {
    bool held = false;
    uint64_t downFrame = 0;  // input steps count from 1, so 0 is "never"
    uint64_t upFrame = 0;
    // A press that no fixed step has finished with yet; `claimed` once a step has taken
    // it, and that step is told apart from the next by its fixed time, which only grows.
    bool pending = false;
    bool claimed = false;
    double claimStep = 0;
};

struct PointerState {
    bool held = false;
    uint64_t downFrame = 0;
    uint64_t upFrame = 0;
    Vector2 position{0, 0};
    Vector2 pressPosition{0, 0};
};

struct Event {
    enum Kind : uint8_t {
        KeyDown,
        KeyUp,
        PointerDown,
        PointerMove,
        PointerUp,
        Axis,
        Scroll,
        ReleaseAll
    } kind;
    // Apply indexes with this unchecked, so the Queue functions drop keys and axes out of range
    // before pushing.
    uint8_t code;  // the key or the axis
    Vector2 value;
};

struct State {
    State() { queue.reserve(64); }
    std::array<KeyState, static_cast<size_t>(KeyCode::Count)> keys{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
    PointerState pointer;
    Vector2 scroll{0, 0};
    std::vector<Event> queue;  // kept between frames, so a steady frame does not allocate
    uint64_t frame = 0;
};

State& S() {
    static State state;
    return state;
}

KeyState& Key(KeyCode key) {
    return S().keys[static_cast<size_t>(key)];
}

bool ValidKey(KeyCode key) {
    return key < KeyCode::Count;
}

void Apply(const Event& e) {
    State& s = S();
    switch (e.kind) {
        case Event::KeyDown: {
            KeyState& k = s.keys[e.code];
            if (k.held) break;  // key repeat is not a new press
            k.held = true;
            k.downFrame = s.frame;
            k.pending = true;
            k.claimed = false;
            break;
        }
        case Event::KeyUp: {
            KeyState& k = s.keys[e.code];
            // A release without a press leaves no stamp. A real one leaves pending alone, so a tap
            // that ends before any fixed step runs is still seen by the next one.
            if (!k.held) break;
            k.held = false;
            k.upFrame = s.frame;
            break;
        }
        case Event::PointerDown:
            s.pointer.held = true;
            s.pointer.downFrame = s.frame;
            s.pointer.position = s.pointer.pressPosition = e.value;
            break;
        case Event::PointerMove:
            s.pointer.position = e.value;
            break;
        case Event::PointerUp:
            s.pointer.position = e.value;
            if (!s.pointer.held) break;
            s.pointer.held = false;
            s.pointer.upFrame = s.frame;
            break;
        case Event::Axis:
            s.axes[e.code] = e.value.x;
            break;
        case Event::Scroll:
            s.scroll += e.value;
            break;
        // Only what is held gets a release stamp, so a KeyUp arriving later for the same key is
        // ignored.
        case Event::ReleaseAll:
            for (KeyState& k : s.keys) {
                if (!k.held) continue;
                k.held = false;
                k.upFrame = s.frame;
            }
            if (s.pointer.held) {
                s.pointer.held = false;
                s.pointer.upFrame = s.frame;
            }
            s.axes = {};
            break;
    }
}

void Push(Event::Kind kind, uint8_t code, Vector2 value) {
    S().queue.push_back({kind, code, value});
}

}  // namespace

bool Input::GetKey(KeyCode key) {
    return ValidKey(key) && Key(key).held;
}

// Outside a fixed step the frame stamp decides. Inside one, the first step to ask claims the
// press: with steps at 0.50 and 0.52, the step at 0.50 stores claimStep 0.50 and gets true however
// often it asks, while the one at 0.52 finds a different time, drops the press and gets false.
bool Input::GetKeyDown(KeyCode key) {
    if (!ValidKey(key)) return false;
    KeyState& k = Key(key);
    if (!Time::inFixedStep()) return k.downFrame != 0 && k.downFrame == S().frame;
    if (!k.pending) return false;
    const double step = Time::fixedTime();
    if (!k.claimed) {
        k.claimed = true;
        k.claimStep = step;
    }
    if (k.claimStep == step) return true;
    k.pending = false;
    return false;
}

bool Input::GetKeyUp(KeyCode key) {
    // Before the first input step the frame is 0, which untouched stamps would match without the
    // zero check.
    return ValidKey(key) && Key(key).upFrame != 0 && Key(key).upFrame == S().frame;
}

bool Input::GetPointer() {
    return S().pointer.held;
}

bool Input::GetPointerDown() {
    return S().pointer.downFrame != 0 && S().pointer.downFrame == S().frame;
}

bool Input::GetPointerUp() {
    return S().pointer.upFrame != 0 && S().pointer.upFrame == S().frame;
}

Vector2 Input::pointerPosition() {
    return S().pointer.position;
}

Vector2 Input::pointerPressPosition() {
    return S().pointer.pressPosition;
}

Vector2 Input::mouseScrollDelta() {
    return S().scroll;
}

float Input::GetAxis(GamepadAxis axis) {
    return axis < GamepadAxis::Count ? S().axes[static_cast<size_t>(axis)] : 0.0f;
}

void Input::QueueKeyDown(KeyCode key) {
    if (ValidKey(key)) Push(Event::KeyDown, static_cast<uint8_t>(key), {});
}

void Input::QueueKeyUp(KeyCode key) {
    if (ValidKey(key)) Push(Event::KeyUp, static_cast<uint8_t>(key), {});
}

void Input::QueuePointerDown(Vector2 position) {
    Push(Event::PointerDown, 0, position);
}

void Input::QueuePointerMove(Vector2 position) {
    Push(Event::PointerMove, 0, position);
}

void Input::QueuePointerUp(Vector2 position) {
    Push(Event::PointerUp, 0, position);
}

void Input::QueueGamepadAxis(GamepadAxis axis, float value) {
    if (axis >= GamepadAxis::Count) return;
    // A NaN from a confused driver reads as the stick at rest.
    const float v = value == value ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
    Push(Event::Axis, static_cast<uint8_t>(axis), {v, 0});
}

void Input::QueueScroll(Vector2 notches) {
    // As with the sticks, a NaN reads as no turn rather than poisoning the frame's sum.
    if (notches.x == notches.x && notches.y == notches.y) Push(Event::Scroll, 0, notches);
}

void Input::QueueReleaseAll() {
    Push(Event::ReleaseAll, 0, {});
}

uint64_t Input::frame() {
    return S().frame;
}

void Input::ApplyQueued() {
    State& s = S();
    // Counted up before the events are applied, since Apply stamps them with this frame.
    ++s.frame;
    s.scroll = {0, 0};
    for (const Event& e : s.queue) Apply(e);
    s.queue.clear();
}

// May run before or after the step's own GetKeyDown calls: a claim already made at this time is
// left as it is. Without it, a press nobody asked about would wait and fire in some later step.
void Input::OnFixedStep() {
    const double step = Time::fixedTime();
    for (KeyState& k : S().keys) {
        if (!k.pending) continue;
        if (!k.claimed) {
            k.claimed = true;
            k.claimStep = step;
        } else if (k.claimStep != step) {
            k.pending = false;
        }
    }
}

void Input::Reset() {
    State& s = S();
    s.keys = {};
    s.axes = {};
    s.pointer = {};
    s.scroll = {0, 0};
    s.queue.clear();
    // Stamps and counter must restart together: a stamp of 5 left behind would read as a fresh
    // press once the count reached 5 again.
    s.frame = 0;
}

}  // namespace engine
