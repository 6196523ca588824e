#include "engine/path/path_creator.h"

#include <algorithm>

#include "engine/scene/content_fields.h"
#include "engine/scene/fields.h"

namespace engine {

// -- the notice --

PathChangeNotice::Id PathChangeNotice::Add(const Handled* owner, std::function<void()> listener) {
    const Id id = next_++;
    listeners_.push_back(
        {id, owner ? owner->handleId() : HandleId{}, owner != nullptr, std::move(listener)});
    return id;
}

void PathChangeNotice::Remove(Id id) {
    for (Listener& l : listeners_)
        if (l.id == id) l.call = nullptr;
    if (raising_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.call; });
}

void PathChangeNotice::Raise() {
    ++raising_;
    // Listeners added meanwhile wait for the next notice; the list only grows until the
    // raise is over, and each is looked up by index since growing may move it.
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!listeners_[i].call) continue;
        if (listeners_[i].bound && !Handled::Resolve(listeners_[i].owner)) {
            listeners_[i].call = nullptr;
            continue;
        }
        // A copy: the listener may remove itself, which empties its slot.
        const std::function<void()> call = listeners_[i].call;
        call();
    }
    if (--raising_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.call; });
}

size_t PathChangeNotice::count() const {
    return static_cast<size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                             [](const Listener& l) { return bool(l.call); }));
}

// -- the component --

void PathCreator::SetAnchors(std::span<const Vector3> points) {
    anchors.assign(points.begin(), points.end());
    TriggerPathUpdate();
}

void PathCreator::bezierPath(BezierPath path) {
    bezier_ = std::move(path);
    space = bezier_.space();
    anchors.clear();
    for (int i = 0; i < bezier_.NumAnchors(); ++i) anchors.push_back(bezier_.Anchor(i));
    vertex_ = VertexPath(bezier_, maxStepLength);
    pathUpdated.Raise();
}

void PathCreator::TriggerPathUpdate() {
    Sample();
    pathUpdated.Raise();
}

void PathCreator::Sample() {
    bezier_ = BezierPath::Through(anchors, space);
    vertex_ = VertexPath(bezier_, maxStepLength);
}

void PathCreator::Awake() {
    if (!anchors.empty()) Sample();
}

void PathCreator::Fields(FieldVisitor& v) {
    v("anchors", anchors);
    v("space", space);
    v("maxStepLength", maxStepLength);
    // What no path can be made of is refused where a content file says it.
    if (auto* file = dynamic_cast<content::JsonFieldReader*>(&v)) {
        if (anchors.size() == 1)
            file->Fail("anchors", "two anchors or more (or none, for a path set in code)");
        if (!(maxStepLength > 0)) file->Fail("maxStepLength", "a step above 0");
    }
}

}  // namespace engine
