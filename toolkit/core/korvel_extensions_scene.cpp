/*
 * Scene helpers that search and switch objects, test layers, stop rigid bodies, pick navigation
 * points, work out vectors, turn an object and load a sprite, plus a repeating timer callback. The
 * helpers keep no state of their own: MoveRotate, called once a frame, reads its progress back
 * from the transform. The callback is the stateful part: Callback builds a shared CallbackLoop,
 * WaitThenRun hands a continuation to the system timer, and RunOnce calls the callback and returns
 * to WaitThenRun. This goes on until the token is cancelled, the callback throws or the wait is
 * discarded; CallbackTask reads the outcome from the same shared object.
 */
#include "toolkit/core/korvel_extensions_scene.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/navigation.h"
#include "engine/physics/collider.h"
#include "engine/physics/contacts.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "toolkit/core/common_korvel.h"
#include "toolkit/core/korvel_string_extensions.h"

namespace Korvel::KorvelExtensions {

// ---------------------------------------------------------------- the object tree

engine::Transform* FindChildByName(engine::Transform& trans, std::string_view name) {
    for (int i = 0; i < trans.childCount(); ++i) {
        engine::Transform& child = trans.GetChild(i);
        if (child.name() == name) return &child;
        // The first hit goes straight up through every level, so nothing after it is visited. With
        // children A and X, where A has its own child X, the one under A is returned.
        if (engine::Transform* found = FindChildByName(child, name)) return found;
    }
    return nullptr;
}

engine::Transform& Clear(engine::Transform& objs, bool editor) {
    // Taken first: destroying at once takes each child out of the list being walked.
    std::vector<engine::GameObject*> children;
    children.reserve(static_cast<size_t>(objs.childCount()));
    for (int i = 0; i < objs.childCount(); ++i) children.push_back(&objs.GetChild(i).gameObject());
    engine::World& world = engine::World::Get();
    for (engine::GameObject* child : children) {
        if (editor)
            world.DestroyImmediate(*child);
        else
            world.Destroy(*child);
    }
    return objs;
}

void HideChildren(engine::Transform& objs) {
    // Checked before any child is touched, so a throw leaves all of them as they were.
    if (!objs.gameObject().activeInHierarchy())
        throw std::runtime_error(
            fmt::format("HideChildren: \"{}\" is switched off", objs.gameObject().Path()));
    std::vector<engine::GameObject*> children;
    children.reserve(static_cast<size_t>(objs.childCount()));
    for (int i = 0; i < objs.childCount(); ++i) children.push_back(&objs.GetChild(i).gameObject());
    // A child's OnDisable may rearrange its siblings; the list above is the one asked for.
    for (engine::GameObject* child : children) child->SetActive(false);
}

// ---------------------------------------------------------------- layers and physics

bool CompareLayer(int32_t layerMask, int layer) {
    return engine::LayerInMask(layer, layerMask);
}

bool CompareLayer(int32_t layerMask, const engine::Collider& collider) {
    return engine::LayerInMask(collider.gameObject(), layerMask);
}

bool CompareLayer(int32_t layerMask, const engine::Collision& collision) {
    const engine::GameObject* other = collision.gameObject();
    // A collision without another object matches no mask, not even one with every bit set.
    return other && engine::LayerInMask(*other, layerMask);
}

bool CompareLayer(int32_t layerMask, const engine::ControllerColliderHit& hit) {
    const engine::GameObject* other = hit.gameObject();
    return other && engine::LayerInMask(*other, layerMask);
}

void Freeze(engine::Rigidbody& rigidbody, bool once) {
    rigidbody.velocity(engine::Vector3(0, 0, 0));
    // Must be read before FreezeAll overwrites it. A body that had only its rotation frozen gets
    // exactly that back when `once` is set.
    const engine::RigidbodyConstraints noted = rigidbody.constraints();
    rigidbody.constraints(engine::RigidbodyConstraints::FreezeAll);
    if (once) rigidbody.constraints(noted);
}

void FreezeChildren(engine::Transform& body) {
    for (engine::Rigidbody* rb : body.gameObject().GetComponentsInChildren<engine::Rigidbody>())
        Freeze(*rb, true);
}

// ---------------------------------------------------------------- navigation

namespace {
constexpr int32_t kWalkableAreaMask = 1;
}

engine::Vector3 RandomNavmeshLocation(engine::Transform& trans, float radius) {
    // The sampling below may move this point by up to `radius` again, so the result can lie up to
    // twice `radius` from `trans`: 6 units for a radius of 3.
    const engine::Vector3 around = trans.position() + engine::Random::insideUnitSphere() * radius;
    const std::optional<engine::NavMeshHit> hit =
        engine::Navigation::SamplePosition(around, radius, kWalkableAreaMask);
    // A caller cannot tell a miss from a real mesh point at the origin.
    return hit ? hit->position : engine::Vector3(0, 0, 0);
}

engine::Vector3 RandomNavmeshLocation(engine::NavMeshAgent& agent, float radius) {
    // A wandering rival must keep wandering whatever the mesh says: any failure turns into
    // a walk to the origin rather than a fault in the NPC's state.
    engine::Vector3 point(0, 0, 0);
    try {
        point = RandomNavmeshLocation(agent.transform(), radius);
    } catch (...) {
        point = engine::Vector3(0, 0, 0);
    }
    // A block of its own, so that the origin chosen after a failed search is still sent to the
    // agent. If SetDestination throws, `point` is returned unchanged.
    try {
        agent.SetDestination(point);
    } catch (...) {
    }
    return point;
}

// ---------------------------------------------------------------- vectors and numbers

engine::Vector3 GetBetweenPoint(const engine::Vector3& start, const engine::Vector3& end,
                                float percent) {
    const engine::Vector3 offset = end - start;
    const float distance = glm::length(offset);
    // Two equal points would otherwise divide zero by zero below and return NaN.
    if (distance <= 0.00001f) return start;
    return start + (offset / distance) * (distance * percent);
}

engine::Vector3 MultiplyVector3(const engine::Vector3& v, const engine::Vector3& n) {
    return engine::Vector3(v.x * n.x, v.y * n.y, v.z * n.z);
}

engine::Vector2 ToV2(const engine::Vector3& pos) {
    return engine::Vector2(pos.x, pos.z);
}

engine::Vector2 ToV2YZ(const engine::Vector3& position) {
    // Only an exact zero switches to z: (3, 0, 7) gives (3, 7), while (3, 0.001, 7) gives (3,
    // 0.001).
    if (position.y == 0 || std::isnan(position.y)) return engine::Vector2(position.x, position.z);
    return engine::Vector2(position.x, position.y);
}

float Progress(int length, int index) {
    // Both sides are converted before dividing, since 3 / 4 in integers would be 0 rather than
    // 0.75. The last index of a list stays below 1; only index == length reaches it.
    return static_cast<float>(index) / static_cast<float>(length);
}

void SetTrigger(std::span<engine::Animator* const> animators, std::string_view name) {
    for (engine::Animator* a : animators)
        if (a) a->SetTrigger(name);
}

void SetTrigger(std::span<engine::Animator* const> animators, int id) {
    for (engine::Animator* a : animators)
        if (a) a->SetTrigger(id);
}

engine::Vector3 GetWorldPositionOfCanvasElement(const engine::Transform& element) {
    const engine::Camera* camera = CommonKorvel::Camera();
    if (!camera) return {0, 0, 0};
    const engine::Vector3 position = element.position();
    const engine::Ray ray = camera->ScreenPointToRay({position.x, position.y});
    const engine::Vector3 normal = element.forward();
    const float facing = glm::dot(normal, ray.direction);
    // Near zero the ray runs along the plane, and the division below would blow up.
    if (std::fabs(facing) < 1e-6f) return {0, 0, 0};
    // Solves dot(normal, origin + direction * distance - position) = 0 for the distance. With the
    // ray starting at z = 0 along +z and the plane at z = 10 facing +z, that is 10 / 1 = 10. A
    // normal pointing the other way flips both signs and gives the same result.
    const float distance = glm::dot(normal, position - ray.origin) / facing;
    // The plane lies behind the start of the ray.
    if (distance < 0) return {0, 0, 0};
    return ray.origin + ray.direction * distance;
}

engine::Sprite GetSprite(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // Every failure to open, denied access included, is reported with the same
    // no_such_file_or_directory code.
    if (!in)
        throw std::filesystem::filesystem_error(
            "cannot read the image", file,
            std::make_error_code(std::errc::no_such_file_or_directory));
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    auto texture = std::make_shared<engine::Texture2D>(1, 1);
    if (!texture->LoadImage(bytes)) throw std::runtime_error(file + " is not a PNG or JPEG image");
    engine::Sprite sprite;
    sprite.name = std::filesystem::path(file).stem().string();
    // The size is valid only after LoadImage, as the texture starts out 1 by 1, and it must be
    // read before the pointer is moved away below.
    sprite.rect = {0, 0, static_cast<float>(texture->width()),
                   static_cast<float>(texture->height())};
    sprite.texture = std::move(texture);
    return sprite;
}

engine::Transform& MoveRotate(engine::Transform& tran, const engine::Vector3& newPosition,
                              const engine::Vector3& localPosition, float smooth, float maxAngel,
                              float marginValue) {
    const float dt = engine::Time::deltaTime();
    // The tests below take yaw as running from 0 to 360, so 20 degrees towards -x reads as 340.
    const float yaw = tran.localEulerAngles().y;
    const bool towardsPlusX = newPosition.x - localPosition.x > marginValue;
    const bool towardsMinusX = localPosition.x - newPosition.x > marginValue;

    if (towardsPlusX || towardsMinusX) {
        // Turned the other way still: hurry back through straight ahead.
        const bool turnedAway = towardsPlusX ? yaw >= 360 - maxAngel : yaw <= maxAngel;
        // With a limit of 45, a yaw of 340 while heading to +x is at or above 315, so a `smooth`
        // of 20 becomes 40 degrees a second.
        const float speed = turnedAway ? smooth * 2 : smooth;
        const engine::Vector3 axis = towardsPlusX ? engine::kUp : -engine::kUp;
        tran.RotateAround(tran.position(), axis, speed * dt);

        // Read again because `yaw` dates from before the turn. The forbidden band lies between the
        // limits: with 45, a step to 45.5 towards +x is set back to 45, and one to 314 towards -x
        // to 315.
        engine::Vector3 euler = tran.localEulerAngles();
        if (euler.y > maxAngel && euler.y < 360 - maxAngel) {
            euler.y = towardsPlusX ? maxAngel : 360 - maxAngel;
            tran.localEulerAngles(euler);
        }
        return tran;
    }

    const engine::Quaternion rotation = tran.rotation();
    const engine::Quaternion none(1, 0, 0, 0);
    // A quaternion and its negative are the same rotation, so the absolute value picks the shorter
    // way round. The cap keeps rounding above 1 from making acos return NaN.
    const float c = std::min(std::abs(rotation.w), 1.0f);
    // The angle in degrees is twice acos(w): a w of 0.9239 gives about 45. Anything under roughly
    // 0.16 degrees counts as zero, which snaps to no rotation and avoids dividing by zero below.
    const float angle = c > 0.999999f ? 0.0f : 2.0f * std::acos(c) * 57.29578f;
    if (angle == 0) {
        tran.rotation(none);
        return tran;
    }
    const float maxStep = 1.5f * smooth * dt;
    // The share of the remaining angle to cover this frame. With `smooth` 20 and a 0.02 s frame
    // the step is 0.6 degrees, so 6 degrees left gives 0.1; a step larger than the rest is cut to
    // 1 and cannot overshoot.
    const float fraction = std::min(1.0f, maxStep / angle);
    tran.rotation(fraction >= 1 ? none : glm::slerp(rotation, none, fraction));
    return tran;
}

// ---------------------------------------------------------------- the repeating callback

namespace detail {

// Owned jointly by the CallbackTask copies and the pending continuation, so the loop runs on
// without a task and its result stays readable after it has ended.
struct CallbackLoop {
    engine::CancellationToken token;
    std::chrono::milliseconds wait{0};
    std::function<void()> callback;
    // Written on the main thread, and by the timer thread when it drops a cancelled wait.
    std::atomic<CallbackStatus> status{CallbackStatus::Running};
    // Stored before the status turns Faulted, so whoever sees Faulted finds the exception here.
    std::exception_ptr error;
    int runs = 0;

    // Only the move away from Running succeeds, so the first outcome stays and later calls change
    // nothing.
    void Finish(CallbackStatus s) {
        CallbackStatus running = CallbackStatus::Running;
        status.compare_exchange_strong(running, s);
    }
};

namespace {

// Declared ahead because RunOnce and WaitThenRun call each other.
void WaitThenRun(const std::shared_ptr<CallbackLoop>& loop);

// Rides along with one wait's continuation. If the continuation is destroyed without
// having run (the wait was cancelled, or the engine threw pending work away), the loop
// ended there, and this says how.
struct PendingRun {
    explicit PendingRun(std::shared_ptr<CallbackLoop> l) : loop(std::move(l)) {}
    // A destroyed copy would report the loop as ended while the original was still waiting.
    PendingRun(const PendingRun&) = delete;
    PendingRun& operator=(const PendingRun&) = delete;

    std::shared_ptr<CallbackLoop> loop;
    bool ran = false;
    ~PendingRun() {
        if (ran) return;
        loop->Finish(loop->token.IsCancellationRequested() ? CallbackStatus::Canceled
                                                           : CallbackStatus::Dropped);
    }
};

void RunOnce(PendingRun& pending) {
    // Set before anything else: from here on RunOnce settles the outcome, and the destructor must
    // not report a dropped wait.
    pending.ran = true;
    const std::shared_ptr<CallbackLoop>& loop = pending.loop;
    // The timer checks the token just before this; a cancel from another thread since
    // then still counts as a cancelled wait.
    if (loop->token.IsCancellationRequested()) {
        loop->Finish(CallbackStatus::Canceled);
        return;
    }
    try {
        // Counted before the call, so a run that throws is included.
        ++loop->runs;
        loop->callback();
    } catch (const std::exception& e) {
        loop->error = std::current_exception();
        loop->Finish(CallbackStatus::Faulted);
        engine::Log::Error("Repeating callback stopped: " +
                           KorvelStringExtensions::AddColor(e.what(), engine::Color::Red()));
        return;
    } catch (...) {
        loop->error = std::current_exception();
        loop->Finish(CallbackStatus::Faulted);
        engine::Log::Error(
            "Repeating callback stopped: " +
            KorvelStringExtensions::AddColor("unknown exception", engine::Color::Red()));
        return;
    }
    // The next wait starts only once the callback has returned, so runs never overlap and the
    // callback's own time adds to the period: a 1 s wait with a 0.2 s callback repeats about every
    // 1.2 s.
    WaitThenRun(loop);
}

void WaitThenRun(const std::shared_ptr<CallbackLoop>& loop) {
    // Reached after a run or from Callback itself, so a source cancelled before the start ends as
    // RanToCompletion with no runs.
    if (loop->token.IsCancellationRequested()) {
        loop->Finish(CallbackStatus::RanToCompletion);
        return;
    }
    // Copies of the lambda share this one object, so its destructor speaks only when the last of
    // them is gone.
    auto pending = std::make_shared<PendingRun>(loop);
    engine::SystemTimer::Delay(loop->wait, loop->token, [pending] { RunOnce(*pending); });
}

std::chrono::milliseconds WholeMilliseconds(float duration) {
    // The float's own rounding shows through the truncation: 0.7f is slightly below 0.7, so it
    // gives 699 ms, not 700.
    const double ms = static_cast<double>(duration) * 1000.0;
    // NaN and negatives wait nothing; the timer caps what is too long to matter.
    if (!(ms >= 1)) return std::chrono::milliseconds(0);
    // Capped before the cast, because converting a double beyond the int64_t range, infinity
    // included, is undefined.
    constexpr double kLongest = 1e15;
    return std::chrono::milliseconds(static_cast<int64_t>(std::min(ms, kLongest)));
}

}  // namespace
}  // namespace detail

CallbackStatus CallbackTask::status() const {
    // A default-constructed task has no loop and reads as completed, with no error and zero runs.
    if (!loop_) return CallbackStatus::RanToCompletion;
    return loop_->status.load();
}

std::exception_ptr CallbackTask::exception() const {
    return loop_ ? loop_->error : nullptr;
}

int CallbackTask::runs() const {
    return loop_ ? loop_->runs : 0;
}

CallbackTask Callback(const engine::CancellationTokenSource& cToken, float duration,
                      std::function<void()> callback) {
    auto loop = std::make_shared<detail::CallbackLoop>();
    loop->token = cToken.Token();
    loop->wait = detail::WholeMilliseconds(duration);
    loop->callback = std::move(callback);
    // The token, wait and callback must be in place by now, as this checks the token and starts
    // the first wait at once.
    detail::WaitThenRun(loop);
    return CallbackTask(loop);
}

}  // namespace Korvel::KorvelExtensions
