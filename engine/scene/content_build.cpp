/*
 * Turns JSON object nodes, from scene files or templates, into game objects in stages. BuildNode
 * makes one object, fills it through AddComponents and recurses into its children; a node with a
 * "template" key goes to BuildInstance, which builds the template's tree and lays the node's own
 * keys over it. Object references are only queued in refs_ on the way, because a path may name an
 * object built later, so ResolveReferences has to run after the last Add call and before Finish.
 * Finish runs the hooks over created_; a build that ends without it is torn down through roots_.
 */
#include "engine/scene/content_build.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "engine/scene/component.h"
#include "engine/scene/content_files.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace engine {

using content::Expect;
using nlohmann::json;

namespace {

// A template that includes itself is caught by the asset loader; this bounds a chain of
// distinct templates that would otherwise only end when the stack does.
constexpr int kMaxTemplateDepth = 32;

// The template instances being built, outermost first, across builders: a template met for
// the first time is loaded, and so checked by a build of its own, in the middle of the
// instance that names it. Counted per builder, each file of a chain would start again at 0.
struct ChainLink {
    // Where an instance node sits (file and object path) and the template path it names; the depth
    // error quotes the first link in full.
    std::string file, objectPath, target;
};
std::vector<ChainLink>& InstanceChain() {
    static std::vector<ChainLink> chain;
    return chain;
}

// Holds one link on the chain for the length of a scope. The pop also happens when a ContentError
// unwinds the build, so a failed template does not count towards the depth of the next one. A copy
// would pop a second link, hence no copying.
class InChain {
  public:
    explicit InChain(ChainLink link) { InstanceChain().push_back(std::move(link)); }
    ~InChain() { InstanceChain().pop_back(); }
    InChain(const InChain&) = delete;
    InChain& operator=(const InChain&) = delete;
};

// "components", "children" and "template" are listed so that the key check lets them through;
// ReadNodeKeys does not read them, BuildNode and BuildInstance do.
constexpr std::string_view kNodeKeys[] = {"name",  "active",     "layer",    "position", "rotation",
                                          "scale", "components", "children", "template"};

[[noreturn]] void Fail(const std::string& file, const std::string& path, std::string field,
                       std::string expected) {
    throw ContentError(file, path, std::move(field), std::move(expected));
}

// The keys of an object node that describe the object itself; absent ones stay unset so
// that a template instance only overrides what it names.
struct NodeKeys {
    std::optional<std::string> name;
    std::optional<bool> active;
    std::optional<int32_t> layer;
    std::optional<Vector3> position, rotation, scale;
};

// An absent key gives an unset optional, while a present key of the wrong form throws, so a
// mistake is never mistaken for "not given".
std::optional<Vector3> ReadVector3(const json& node, const char* key, const std::string& file,
                                   const std::string& path) {
    auto it = node.find(key);
    if (it == node.end()) return std::nullopt;
    float c[3];
    if (!content::ReadNumbers(*it, c, 3))
        Fail(file, path, key, Expect("an array of 3 numbers", *it));
    return Vector3(c[0], c[1], c[2]);
}

// Paths are names joined by '/', so a name may hold neither nothing nor a '/'.
bool IsGoodName(const json& name) {
    if (!name.is_string()) return false;
    const std::string& text = name.get_ref<const std::string&>();
    return !text.empty() && text.find('/') == std::string::npos;
}

// Checks the whole node before the caller creates or changes an object from it. Unknown keys are
// refused first, so a misspelt "postion" is an error rather than a silently ignored setting.
NodeKeys ReadNodeKeys(const json& node, const std::string& file, const std::string& path) {
    for (const auto& [key, value] : node.items())
        if (std::find(std::begin(kNodeKeys), std::end(kNodeKeys), key) == std::end(kNodeKeys))
            Fail(file, path, key,
                 "one of the object keys: name, active, layer, position, rotation, scale, "
                 "components, children, template");
    NodeKeys keys;
    if (auto it = node.find("name"); it != node.end()) {
        if (!IsGoodName(*it))
            Fail(file, path, "name", Expect("a name: a non-empty string without '/'", *it));
        keys.name = it->get<std::string>();
    }
    if (auto it = node.find("active"); it != node.end()) {
        if (!it->is_boolean()) Fail(file, path, "active", Expect("true or false", *it));
        keys.active = it->get<bool>();
    }
    if (auto it = node.find("layer"); it != node.end()) {
        // A value that is not a number becomes -1 and fails the same range test as a bad number.
        // 2.0 passes as layer 2; 1.5 fails the floor comparison and 32 the upper bound.
        const double d = it->is_number() ? it->get<double>() : -1;
        if (d != std::floor(d) || d < 0 || d > 31)
            Fail(file, path, "layer", Expect("a layer: an integer from 0 to 31", *it));
        keys.layer = static_cast<int32_t>(d);
    }
    keys.position = ReadVector3(node, "position", file, path);
    keys.rotation = ReadVector3(node, "rotation", file, path);
    if (auto it = node.find("scale"); it != node.end()) {
        // A single number scales evenly: 2 becomes (2, 2, 2). A number too large for a float falls
        // to the else branch, where ReadNumbers refuses it for not being an array, so both
        // mistakes end in the same message.
        if (it->is_number() && std::fabs(it->get<double>()) <= FLT_MAX) {
            const float s = it->get<float>();
            keys.scale = Vector3(s, s, s);
        } else {
            float c[3];
            if (!content::ReadNumbers(*it, c, 3))
                Fail(file, path, "scale", Expect("a number or an array of 3 numbers", *it));
            keys.scale = Vector3(c[0], c[1], c[2]);
        }
    }
    return keys;
}

// Sets only the keys that are present. On a fresh object the absent ones keep the object's
// defaults; on a template instance they keep what the template's root node had set.
void Apply(const NodeKeys& keys, GameObject& object) {
    if (keys.name) object.name(*keys.name);
    if (keys.layer) object.layer(*keys.layer);
    Transform& t = object.transform();
    if (keys.position) t.localPosition(*keys.position);
    if (keys.rotation) t.localEulerAngles(*keys.rotation);
    if (keys.scale) t.localScale(*keys.scale);
    // No component has awoken yet, so this runs no hook; children made after it start
    // out inactive in the hierarchy too.
    if (keys.active) object.SetActive(*keys.active);
}

// Names a template path in a message; "" and "." both mean the root and would read badly in
// quotes.
std::string Shown(std::string_view path) {
    return path.empty() || path == "." ? std::string("the template root")
                                       : fmt::format("\"{}\"", path);
}

}  // namespace

// Covers the exception path: when a build throws halfway, unwinding lands here with done_ still
// false and the partial trees are destroyed.
ContentBuilder::~ContentBuilder() {
    if (!done_) Discard();
}

GameObject& ContentBuilder::AddTemplate(const Template& original, Transform* parent) {
    return BuildTemplateTree(original, parent, true);
}

// The frame keeps a null root, which is what later tells FindTarget to read paths from the scene's
// top-level names. The index only serves messages, as in "objects[3]" for a node without a usable
// name.
GameObject& ContentBuilder::AddSceneObject(const json& node, const std::string& file,
                                           size_t index) {
    Frame frame{file};
    return BuildNode(node, nullptr, frame, "", fmt::format("objects[{}]", index), true, false);
}

// Each template gets a frame of its own, even inside another template or a scene. Its object paths
// therefore start at its own root, and its errors name its own file with paths that begin afresh.
GameObject& ContentBuilder::BuildTemplateTree(const Template& t, Transform* parent, bool top) {
    Frame frame{t.data_->file};
    return BuildNode(t.data_->node, parent, frame, "", "template", top, true);
}

// `slot` is the node's place in its parent, used in messages. `top` records the object in roots_,
// and `frameRoot` makes it the start of the frame's template paths; children get false for both.
GameObject& ContentBuilder::BuildNode(const json& node, Transform* parent, Frame& frame,
                                      const std::string& parentPath, const std::string& slot,
                                      bool top, bool frameRoot) {
    if (!node.is_object())
        Fail(frame.file, parentPath, slot, Expect("an object node ({\"name\": ...})", node));
    // Until the name is known to be good, the path shows where the node sits instead.
    std::string shown = slot;
    // With parent path "Puppet", a second child without a good name is reported as
    // "Puppet/children[1]".
    if (auto it = node.find("name"); it != node.end() && IsGoodName(*it))
        shown = it->get<std::string>();
    const std::string path = parentPath.empty() ? shown : parentPath + "/" + shown;

    // Branches off before the name is required: an instance may leave its name out and keep the
    // one from the template.
    if (node.contains("template")) return BuildInstance(node, parent, frame, path, top, frameRoot);

    const NodeKeys keys = ReadNodeKeys(node, frame.file, path);
    if (!keys.name) Fail(frame.file, path, "name", "a name (every object node needs one)");
    GameObject& object = World::Get().CreateObject(*keys.name, parent);
    // Recorded before anything below can throw, so that Discard finds the object. For a top-level
    // instance this happens in the nested BuildNode that creates the object, which is why
    // BuildInstance passes `top` on and adds nothing itself.
    if (top) roots_.emplace_back(&object);
    // Must be set before AddComponents, which copies frame.root into each pending reference.
    if (frameRoot) frame.root = &object;
    Apply(keys, object);

    // Components come before children, so created_, and with it the order of the hooks, has a
    // parent's components ahead of those of its descendants.
    if (auto it = node.find("components"); it != node.end())
        AddComponents(*it, object, frame, path);
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array())
            Fail(frame.file, path, "children", Expect("an array of object nodes", *it));
        for (size_t i = 0; i < it->size(); ++i)
            BuildNode((*it)[i], &object.transform(), frame, path, fmt::format("children[{}]", i),
                      false, false);
    }
    return object;
}

// Builds the named template's tree in place of the node, then applies the node's own keys to its
// root. The checks that need only the node come first, before an asset is loaded or an object
// made.
GameObject& ContentBuilder::BuildInstance(const json& node, Transform* parent, Frame& frame,
                                          const std::string& path, bool top, bool frameRoot) {
    const json& ref = node.at("template");
    if (!ref.is_string())
        Fail(frame.file, path, "template", Expect("a template path (a string)", ref));
    // ReadNodeKeys accepts both keys as known, so they have to be refused here or they would be
    // dropped without a word.
    for (const char* key : {"components", "children"})
        if (node.contains(key))
            Fail(frame.file, path, key,
                 "nothing beside \"template\": an instance takes its components and children "
                 "from its template");
    const NodeKeys keys = ReadNodeKeys(node, frame.file, path);
    const std::string& target = ref.get_ref<const std::string&>();
    const std::vector<ChainLink>& chain = InstanceChain();
    // Tested before the new link is added: with 32 links in place, the next nested instance is
    // refused.
    if (chain.size() >= kMaxTemplateDepth) {
        // Named where the chain starts, which is where an author would begin to look; the
        // text says where it was cut.
        const ChainLink& first = chain.front();
        Fail(first.file, first.objectPath, "template",
             fmt::format("templates nested at most {} deep, but the chain from here (\"{}\") "
                         "goes on in {}, object \"{}\" (\"{}\")",
                         kMaxTemplateDepth, first.target, frame.file, path, target));
    }
    // Lives to the end of the method, so it spans both the load, which may build the template for
    // a check, and the build of the instance below.
    const InChain link({frame.file, path, target});
    if (auto why = content::WhyNotLoadable(target)) Fail(frame.file, path, "template", *why);
    Asset& asset = Assets::Load(target);
    const auto* t = dynamic_cast<const Template*>(&asset);
    if (!t)
        Fail(frame.file, path, "template",
             fmt::format("a template, not the {} at \"{}\"", asset.typeName(), target));
    // Only a template read from a file has a node to build from; one made in code carries a
    // builder function instead.
    if (!t->data_ || t->data_->builder)
        Fail(frame.file, path, "template",
             fmt::format("a template read from a file (\"{}\" is made in code: refer to it from "
                         "a field and instantiate it from code)",
                         target));

    GameObject& object = BuildTemplateTree(*t, parent, top);
    // Reached when a template's own root node is an instance of another template: the inner root
    // then serves as the root of this frame too.
    if (frameRoot) frame.root = &object;
    // Runs after the template's tree is complete, so the instance wins. If the template's root
    // sets position [0, 1, 0] and a layer, and the instance gives only position [5, 0, 0], the
    // position is replaced and the layer stays.
    Apply(keys, object);
    return object;
}

// Attaches the listed components in order and reads their fields at once. Object references found
// on the way are moved to refs_ with the file, object path and frame root they need later.
void ContentBuilder::AddComponents(const json& list, GameObject& object, Frame& frame,
                                   const std::string& path) {
    if (!list.is_array())
        Fail(frame.file, path, "components", Expect("an array of components", list));
    for (size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        const std::string label = fmt::format("components[{}]", i);
        if (!entry.is_object())
            Fail(frame.file, path, label, Expect("a component ({\"type\": ...})", entry));
        auto type = entry.find("type");
        if (type == entry.end() || !type->is_string())
            Fail(frame.file, path, label + ".type", "the name of a component type");
        const std::string& typeName = type->get_ref<const std::string&>();
        const TypeRegistry::ComponentFactory factory = TypeRegistry::FindComponent(typeName);
        if (!factory)
            Fail(frame.file, path, label + ".type",
                 fmt::format("a registered component type, not \"{}\"", typeName));

        // A component whose own field is named "type" cannot sit beside the entry's "type":
        // such entries hold their fields in a nested "fields" object instead.
        const json* fields = &entry;
        if (auto nested = entry.find("fields"); nested != entry.end()) {
            if (!nested->is_object())
                Fail(frame.file, path, label + ".fields", Expect("an object of fields", *nested));
            for (const auto& [key, value] : entry.items())
                if (key != "type" && key != "fields")
                    Fail(frame.file, path, label + "." + key,
                         "nothing beside \"fields\" (the component's fields go inside it)");
            fields = &*nested;
        }

        Component& component = World::Get().AttachWithoutHooks(object, factory());
        // Recorded in build order for Finish, which runs the creation hooks that
        // AttachWithoutHooks leaves out.
        created_.emplace_back(&component);
        std::vector<content::ObjectRefRequest> requests;
        const content::FieldSource source{frame.file, path, &requests};
        content::JsonFieldReader reader(*fields, content::JsonFieldReader::Shape::Object, source,
                                        typeName);
        // The component names its fields to the reader, which fills them and remembers the names.
        // The check for unknown keys relies on those names and has to come after.
        component.Fields(reader);
        // "type" is allowed as an extra key only in the flat form; inside "fields" it must be a
        // field the component declares.
        if (fields == &entry)
            reader.RequireKnownKeys({"type"});
        else
            reader.RequireKnownKeys({});
        for (auto& r : requests) refs_.push_back({frame.file, path, frame.root, std::move(r)});
    }
}

// With a frame root, "", "." and "./Hips" mean the root, the root and its "Hips". Without one, the
// first name picks a top-level object and the rest is looked up below it. Returns null when
// nothing matches.
GameObject* ContentBuilder::FindTarget(const PendingRef& ref) const {
    std::string_view path = ref.request.path;
    if (ref.root) {
        if (path.empty() || path == ".") return ref.root;
        if (path.starts_with("./")) path.remove_prefix(2);
        Transform* t = ref.root->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // "Map/Doors/Left" splits into "Map" and "Doors/Left". Without a slash, substr takes the whole
    // path and `rest` stays empty, so the top-level object itself is the target.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Unlike in a template, an empty path has no meaning in a scene file, which has no single
    // root.
    if (first.empty()) return nullptr;
    // Top-level names may repeat; the first whose subtree has the rest of the path wins.
    for (const Ref<GameObject>& r : roots_) {
        GameObject* o = r.Get();
        if (!o || o->name() != first) continue;
        if (rest.empty()) return o;
        if (Transform* t = o->transform().Find(rest)) return &t->gameObject();
    }
    return nullptr;
}

// Stops at the first bad reference by throwing; the unfinished build is then destroyed, including
// the references already set.
void ContentBuilder::ResolveReferences() {
    for (PendingRef& ref : refs_) {
        const std::string& path = ref.request.path;
        GameObject* target = FindTarget(ref);
        if (!target)
            Fail(ref.file, ref.objectPath, ref.request.field,
                 ref.root ? fmt::format("a path to an object of the template (\"\" is its root), "
                                        "but nothing is at \"{}\"",
                                        path)
                          : fmt::format("a path to an object of the scene file, starting with a "
                                        "top-level object's name, but nothing is at \"{}\"",
                                        path));
        // The slot refuses a target without the component it wants, which gets its own message,
        // apart from a path that names nothing.
        if (!ref.request.slot.set(target))
            Fail(ref.file, ref.objectPath, ref.request.field,
                 fmt::format("{}, but {} has none", ref.request.slot.expected,
                             ref.root ? Shown(path) : fmt::format("\"{}\"", path)));
    }
    refs_.clear();
}

// Leaves out objects that have been destroyed since. Finish and Discard empty roots_, so ask for
// the roots before either of them.
std::vector<GameObject*> ContentBuilder::Roots() const {
    std::vector<GameObject*> roots;
    for (const Ref<GameObject>& r : roots_)
        if (GameObject* o = r.Get()) roots.push_back(o);
    return roots;
}

void ContentBuilder::Finish() {
    // Set before any hook runs: if a hook throws, the destructor then leaves the objects standing
    // instead of discarding a tree whose hooks have partly run.
    done_ = true;
    refs_.clear();
    roots_.clear();
    // Moved out first: a hook may instantiate more content, through a builder of its own.
    const std::vector<Ref<Component>> created = std::move(created_);
    created_.clear();
    for (const Ref<Component>& c : created)
        if (Component* component = c.Get()) World::Get().RunCreationHooks(*component);
}

void ContentBuilder::Discard() {
    done_ = true;
    refs_.clear();
    created_.clear();
    // Newest first. An object that is already gone yields null and is passed over.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        if (GameObject* o = it->Get()) World::Get().DestroyImmediate(*o);
    roots_.clear();
}

}  // namespace engine
