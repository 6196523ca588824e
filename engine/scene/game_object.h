#pragma once
// Scene objects and their transforms. Every object has exactly one Transform, a name, a
// layer (0..31), an own active flag and an effective one (its own and all its parents').
// Components are kept in the order they were added; lookups return the first match and
// accept interfaces (any base class) as well as concrete types.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class Scene;
class World;

enum class Space { Self, World };

class Transform : public Handled {
  public:
    GameObject& gameObject() const { return *object_; }
    const std::string& name() const;

    // -- hierarchy, in stable child order --
    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale unless `worldPositionStays` is false.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;  // throws std::out_of_range
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform& root();
    bool IsChildOf(const Transform& other) const;  // true for itself too
    // A direct child by name, or a path of names ("Puppet/Hips"); nullptr when absent.
    Transform* Find(std::string_view path) const;

    // -- local placement --
    const Vector3& localPosition() const { return localPosition_; }
    void localPosition(const Vector3& v) {
        localPosition_ = v;
        MarkDirty();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void localRotation(const Quaternion& q) {
        localRotation_ = glm::normalize(q);
        inverseStale_ = true;
        MarkDirty();
    }
    Vector3 localEulerAngles() const { return EulerFromQuaternion(localRotation_); }
    void localEulerAngles(const Vector3& e) { localRotation(QuaternionFromEuler(e)); }
    const Vector3& localScale() const { return localScale_; }
    void localScale(const Vector3& s) {
        if (s != localScale_) ++scaleOrLayerEdits_;
        localScale_ = s;
        unitScale_ = s == Vector3(1, 1, 1);
        MarkDirty();
    }

    // -- world placement --
    Vector3 position() const {
        UpdateWorld();
        return Vector3(world_[3]);
    }
    void position(const Vector3& v);
    Quaternion rotation() const {
        UpdateWorld();
        return worldRotation_;
    }
    void rotation(const Quaternion& q);
    Vector3 eulerAngles() const { return EulerFromQuaternion(rotation()); }  // each in [0, 360)
    void eulerAngles(const Vector3& e) { rotation(QuaternionFromEuler(e)); }
    Vector3 lossyScale() const {
        UpdateWorld();
        return worldScale_;
    }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    Vector3 forward() const { return rotation() * kForward; }
    Vector3 right() const { return rotation() * kRight; }
    Vector3 up() const { return rotation() * kUp; }

    // Turns by `degrees` about `axis`, given in the object's own axes (Self) or the world's.
    void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
    // Turns about a world axis through a world point, moving the position with it.
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = kUp);

    Vector3 TransformPoint(const Vector3& local) const {
        UpdateWorld();
        return Vector3(world_ * glm::vec4(local, 1));
    }
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const {
        return glm::inverse(rotation()) * world;
    }
    const glm::mat4& localToWorldMatrix() const {
        UpdateWorld();
        return world_;
    }

    // Where the parent's layout puts this object's origin before its local position is
    // added, in the parent's space: a UI element's anchor point inside its parent's
    // rectangle (the UI's layout pass sets it), so that the local position stays the
    // element's offset from its anchors while its world position is where it is drawn.
    // Zero for everything else, and then no part of the placement arithmetic changes.
    // Counts the edits anywhere in the scene that can change an object's world scale or its
    // layer (a new local scale, a new parent, a new layer). What is built from those (the
    // physics' shapes and layer filters) need not look again while the count stands still.
    static uint64_t scaleOrLayerEdits() { return scaleOrLayerEdits_; }
    // Goes up whenever the cached world placement is dropped (this transform or an ancestor
    // edited): while it stands still, the world position, rotation and scale read last are
    // the ones that would be read now.
    uint32_t placementChanges() const { return placementChanges_; }

    const Vector2& layoutOffset() const { return layoutOffset_; }
    void layoutOffset(const Vector2& offset) {
        if (offset == layoutOffset_) return;
        layoutOffset_ = offset;
        hasLayoutOffset_ = offset != Vector2(0, 0);
        MarkDirty();
    }

  private:
    friend class GameObject;
    friend class World;
    explicit Transform(GameObject* object) : object_(object) {}

    // World placement is cached and recomputed on demand. A dirty transform has only dirty
    // descendants (a child is cleaned after its parent), so marking stops at the first
    // transform that is dirty already.
    void MarkDirty() {
        if (worldDirty_) return;
        worldDirty_ = true;
        ++placementChanges_;
        for (Transform* c : children_) c->MarkDirty();
    }
    void UpdateWorld() const {
        if (worldDirty_) RecomputeWorld();
    }
    void RecomputeWorld() const;

    GameObject* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{0, 0, 0};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1, 1, 1};
    Vector2 layoutOffset_{0, 0};
    bool hasLayoutOffset_ = false;
    // InverseTransformPoint runs once per ancestor for every world position set (a bone
    // pulled from the physics), so it keeps the inverse of the local rotation, the very
    // value glm::inverse gives, and skips dividing by a scale of one, which changes nothing.
    bool unitScale_ = true;
    mutable bool inverseStale_ = true;
    mutable Quaternion inverseLocalRotation_{1, 0, 0, 0};

    static inline uint64_t scaleOrLayerEdits_ = 0;

    mutable bool worldDirty_ = true;
    uint32_t placementChanges_ = 0;
    mutable glm::mat4 world_{1};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1, 1, 1};
};

class GameObject : public Handled {
  public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void name(std::string n) { name_ = std::move(n); }
    int layer() const { return layer_; }
    void layer(int l);  // 0..31
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs OnEnable / OnDisable at once on every component whose state changes, and stops
    // the routines of components that become inactive.
    void SetActive(bool active);

    // Adds a component; its Awake (and OnEnable, if active) run before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), true);
        return ref;
    }

    // First component on this object that is a T (a class or an interface).
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // This object first, then its descendants depth-first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object first, then each parent up to the root.
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // "Root/Child/Grandchild", for messages.
    std::string Path() const;
    // The same into `out`, replacing what it held: no allocation where it has the room.
    void WritePath(std::string& out) const;

    bool destroyPending() const { return destroyPending_; }

  private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject(World* world, std::string name);

    void Attach(std::unique_ptr<Component> component, bool runCreationHooks);
    void RefreshActive(bool parentActive);

    World* world_;
    std::string name_;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    Scene* scene_ = nullptr;
    uint64_t creationOrder_ = 0;
    // Where the world holds it: World::objects_, roots_ while a root, and destroyQueue_ while
    // destroyPending_.
    size_t worldSlot_ = 0, rootSlot_ = 0, destroySlot_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children_)
        if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* child : transform_.children_)
        for (T* t : child->gameObject().GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine
