#pragma once
// Builds object trees from content: every object and component first, with its fields,
// then the object references, and only then the creation hooks. Until Finish, nothing
// has run, so a failure anywhere can take the whole build down again without a trace.
//
//   ContentBuilder build(ContentBuilder::Paths::FromTemplateRoot);
//   GameObject& root = build.AddTemplate(original, parent);
//   build.ResolveReferences();
//   build.Finish();     // or let it go out of scope: an unfinished build is destroyed

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/asset.h"
#include "engine/scene/content_fields.h"
#include "engine/scene/game_object.h"

namespace engine {

// What a template keeps of its content: the root object node, parsed once.
struct Template::Data {
    nlohmann::json node;
    std::string file;  // for messages: "assets/templates/crate.json", or "<code>"
    Builder builder;   // instead of `node`, for templates made in code
};

class ContentBuilder {
  public:
    // What the first name of an object path is: a child of the template root ("Puppet"
    // in "Puppet/Hips"), or a top-level object of the scene file ("UIMapNew/Timer").
    enum class Paths { FromTemplateRoot, FromSceneRoots };

    explicit ContentBuilder(Paths paths) : paths_(paths) {}
    ~ContentBuilder();
    ContentBuilder(const ContentBuilder&) = delete;
    ContentBuilder& operator=(const ContentBuilder&) = delete;

    // The tree of a template read from a file, under `parent` or at the top of the scene.
    GameObject& AddTemplate(const Template& original, Transform* parent);
    // One entry of a scene file's "objects", at the top of the active scene.
    GameObject& AddSceneObject(const nlohmann::json& node, const std::string& file, size_t index);

    // Sets every object reference read so far; throws ContentError for a path that names
    // nothing or an object without the wanted component.
    void ResolveReferences();
    // The top-level objects built so far, in order.
    std::vector<GameObject*> Roots() const;
    // Runs the creation hooks of every component built, in creation order, and keeps
    // the objects.
    void Finish();
    // Destroys what was built. No hook has run, so none runs now.
    void Discard();

  private:
    struct Frame {
        const std::string& file;
        GameObject* root = nullptr;  // what template paths start from; null in a scene file
    };
    struct PendingRef {
        std::string file, objectPath;
        GameObject* root;
        content::ObjectRefRequest request;
    };

    GameObject& BuildTemplateTree(const Template& t, Transform* parent, bool top);
    GameObject& BuildNode(const nlohmann::json& node, Transform* parent, Frame& frame,
                          const std::string& parentPath, const std::string& slot, bool top,
                          bool frameRoot);
    GameObject& BuildInstance(const nlohmann::json& node, Transform* parent, Frame& frame,
                              const std::string& path, bool top, bool frameRoot);
    void AddComponents(const nlohmann::json& list, GameObject& object, Frame& frame,
                       const std::string& path);
    GameObject* FindTarget(const PendingRef& ref) const;

    Paths paths_;
    bool done_ = false;
    std::vector<Ref<GameObject>> roots_;  // top-level objects of the build, in order
    std::vector<Ref<Component>> created_;
    std::vector<PendingRef> refs_;
};

}  // namespace engine
