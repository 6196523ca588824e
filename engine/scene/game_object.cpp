/*
 * Implements the object tree: transforms linked to parents and children, objects that hold
 * components, and the components' way to live state and routines. Position, rotation and scale are
 * stored locally; world values are a cache rebuilt through the parent chain, so the world-space
 * setters first convert into the parent's space. Activity flows down the same tree: RefreshActive
 * combines an object's own flag with its parent's state and tells World which awoken components
 * are live. Roots are listed by World instead of a parent, and SetParent moves objects between the
 * two.
 */
#include "engine/scene/game_object.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

// ---------------------------------------------------------------- Transform

const std::string& Transform::name() const {
    return object_->name();
}

Transform& Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw std::out_of_range("child index " + std::to_string(index) + " out of range on \"" +
                                object_->Path() + "\"");
    return *children_[index];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    // Places left by roots that went do not count.
    const auto& roots = object_->world_->roots_;
    // With roots {A, null, B}, B has slot 2 but index 1.
    return static_cast<int>(std::count_if(
        roots.begin(), roots.begin() + static_cast<std::ptrdiff_t>(object_->rootSlot_),
        [](const GameObject* o) { return o != nullptr; }));
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    // Clamped after the erase, so the size no longer counts this transform: among three children
    // the valid places are 0..2, and 2 appends.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

// A transform counts as a child of itself, which lets SetParent refuse self-parenting with the
// same test.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

// Takes one path segment per pass and looks only at direct children, where the first of several
// equal names wins. "Puppet/Hips" finds Puppet, then Hips below it. An empty path gives this
// transform, and a trailing slash changes nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

// RecomputeWorld adds the layout offset to the local position, so it is taken off here. For a root
// with offset x 10, a world x of 50 is stored as 40.
void Transform::position(const Vector3& v) {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(v) : v;
    localPosition(hasLayoutOffset_ ? inParent - Vector3(layoutOffset_, 0) : inParent);
}

void Transform::rotation(const Quaternion& q) {
    localRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::RecomputeWorld() const {
    const Vector3 origin =
        hasLayoutOffset_ ? localPosition_ + Vector3(layoutOffset_, 0) : localPosition_;
    // Read right to left: a point is scaled, then rotated, then moved.
    const glm::mat4 local = glm::translate(glm::mat4(1), origin) * glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1), localScale_);
    if (parent_) {
        // The parent's matrix, rotation and scale are read just below, so its cache must be
        // current first.
        parent_->UpdateWorld();
        world_ = parent_->world_ * local;
        worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
        // A per-axis product that ignores rotation; under a rotated parent with uneven scale, only
        // world_ holds the exact shape.
        worldScale_ = parent_->worldScale_ * localScale_;
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    worldDirty_ = false;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    position(p);
    rotation(q);
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
    const Quaternion turn = AngleAxis(degrees, axis);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        localRotation(localRotation_ * turn);
    else
        rotation(turn * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    const Quaternion turn = AngleAxis(degrees, axis);
    // Turns the offset from the point, then adds the point back: from x 3, half a turn about y
    // through x 1 takes the offset 2 to -2 and ends at x -1.
    position(point + turn * (position() - point));
    rotation(turn * rotation());
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 dir = worldPoint - position();
    // Closer than about a millionth of a unit there is no usable direction to normalize, so the
    // rotation is kept.
    if (glm::dot(dir, dir) < 1e-12f) return;
    // quatLookAtLH looks down +Z, which is our forward.
    rotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

// Undoes the transforms from the root downwards: the parent's inverse comes first, then this one's
// translation, rotation and scale. It works from local values and does not need the cached world
// matrix.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
    const Vector3 origin =
        hasLayoutOffset_ ? localPosition_ + Vector3(layoutOffset_, 0) : localPosition_;
    if (inverseStale_) {
        inverseLocalRotation_ = glm::inverse(localRotation_);
        inverseStale_ = false;
    }
    const Vector3 unrotated = inverseLocalRotation_ * (inParent - origin);
    if (unitScale_) return unrotated;
    // A zero scale flattens its axis and has no inverse, so that coordinate becomes 0: scale (2,
    // 1, 0) turns (6, 3, 5) into (3, 3, 0).
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
            safeDiv(unrotated.z, localScale_.z)};
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this))
        throw std::invalid_argument("cannot parent \"" + object_->Path() +
                                    "\" under its own descendant");
    // Read before the links change, since afterwards these getters would answer for the new
    // parent.
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    const Vector3 worldScale = lossyScale();

    World& world = *object_->world_;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        world.DetachRoot(*object_);
    }
    parent_ = parent;
    // A new parent can change the world scale of the whole subtree although no local scale was
    // edited.
    ++scaleOrLayerEdits_;
    MarkDirty();
    if (parent_) {
        parent_->children_.push_back(this);
        // A child lives in its parent's scene.
        Scene* scene = parent_->object_->scene_;
        // Every descendant changes scene too; the explicit stack keeps deep trees off the call
        // stack.
        std::vector<Transform*> stack{this};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->object_->scene_ = scene;
            for (Transform* c : t->children_) stack.push_back(c);
        }
    } else {
        world.AddRoot(*object_);
    }

    // The setters now convert against the new parent. World scale 6 under a parent scale of 3
    // becomes local 2. Without this step the local values stay and the object moves with its new
    // parent's space.
    if (worldPositionStays) {
        position(worldPos);
        rotation(worldRot);
        const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1);
        auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        localScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                    safeDiv(worldScale.z, ps.z)});
    }
    // Comes last so that hooks run by a change of activity see the finished links and pose.
    object_->RefreshActive(parent_ ? parent_->object_->activeInHierarchy_ : true);
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(World* world, std::string name)
    : world_(world), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::layer(int l) {
    if (l < 0 || l > 31) throw std::out_of_range("layer " + std::to_string(l) + " is not in 0..31");
    if (l != layer_) ++Transform::scaleOrLayerEdits_;
    layer_ = l;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(transform_.parent_ ? transform_.parent_->object_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = activeSelf_ && parentActive;
    // Descendants depend only on this combined state, so if it is unchanged the walk can stop.
    // Activating an object under an inactive parent just records its flag.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    // Hooks may add components or children; walk by index and re-check bounds.
    for (size_t i = 0; i < components_.size(); ++i) {
        // Refers to the component, not to its slot, so it survives the vector growing inside a
        // hook.
        Component& c = *components_[i];
        // Done for components that are disabled or not yet awoken as well; nothing here restarts
        // the routines on reactivation.
        if (!now) RoutineScheduler::Get().StopAll(c.handleId());
        if (c.awoken_) world_->SetLive(c, now && c.enabled_);
    }
    for (size_t i = 0; i < transform_.children_.size(); ++i)
        transform_.children_[i]->object_->RefreshActive(activeInHierarchy_);
}

void GameObject::Attach(std::unique_ptr<Component> component, bool runCreationHooks) {
    Component* c = component.get();
    // Owner and list entry are set before World hears of the component, so creation hooks can
    // already use its object.
    c->owner_ = this;
    components_.push_back(std::move(component));
    world_->Register(c);
    if (runCreationHooks) world_->RunCreationHooks(*c);
}

std::string GameObject::Path() const {
    std::string path;
    WritePath(path);
    return path;
}

// Measures the path first and then fills it, reusing the capacity of `out`. Hips under Puppet
// needs 4 + 6 + 1 = 11 characters: Hips goes to 7..10, the slash to 6 and Puppet to 0..5.
void GameObject::WritePath(std::string& out) const {
    size_t length = name_.size();
    for (const Transform* t = transform_.parent_; t; t = t->parent_) length += t->name().size() + 1;
    out.resize(length);
    // Filled from its end, the object's own name last in the path and first in the walk.
    size_t end = length;
    const auto put = [&](const std::string& name) {
        end -= name.size();
        std::copy(name.begin(), name.end(), out.begin() + static_cast<std::ptrdiff_t>(end));
    };
    put(name_);
    for (const Transform* t = transform_.parent_; t; t = t->parent_) {
        out[--end] = '/';
        put(t->name());
    }
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

void Component::enabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awakening only the flag is stored; afterwards the component is live only if its
    // object is active too.
    if (awoken_) owner_->world_->SetLive(*this, on && owner_->activeInHierarchy_);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy_;
}

std::string Component::typeName() const {
    // Dereferencing makes typeid report the derived component's type rather than Component.
    return TypeRegistry::NameOf(typeid(*this));
}

RoutineHandle Component::StartCoroutine(Routine routine, std::string_view name) {
    // Matches RefreshActive, which stops routines on deactivation. Only the object's activity
    // counts here, not the component's enabled flag.
    if (!owner_->activeInHierarchy_) {
        Log::Error("Routine \"" + std::string(name) + "\" could not start: \"" + owner_->Path() +
                   "\" is inactive");
        return {};
    }
    // The path is kept for the message of a routine that fails; written into storage the
    // scheduler reuses, it costs no allocation per start.
    const auto writePath = [](const void* object, std::string& out) {
        static_cast<const GameObject*>(object)->WritePath(out);
    };
    return RoutineScheduler::Get().Start(handleId(), name, std::move(routine), writePath, owner_);
}

RoutineHandle Component::StartCoroutine(std::string_view name) {
    Routine r = RoutineByName(name);
    if (!r.valid()) {
        Log::Error("No routine named \"" + std::string(name) + "\" on " + std::string(typeName()) +
                   " of \"" + owner_->Path() + "\"");
        return {};
    }
    return StartCoroutine(std::move(r), name);
}

void Component::StopCoroutine(RoutineHandle handle) {
    RoutineScheduler::Get().Stop(handle);
}
void Component::StopCoroutine(std::string_view name) {
    // The handle id is the same key that Start received, so the name is paired with this
    // component.
    RoutineScheduler::Get().Stop(handleId(), name);
}
void Component::StopAllCoroutines() {
    RoutineScheduler::Get().StopAll(handleId());
}
// An empty routine stands for an unknown name, which StartCoroutine logs and answers with an empty
// handle.
Routine Component::RoutineByName(std::string_view) {
    return {};
}

}  // namespace engine
