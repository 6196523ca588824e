/*
 * Turns an image path into a sprite while the asset loads, and lets sprite fields be set and read
 * back as references to that asset. The constructor lists each asset in Made, and ReadContent
 * gives it its sprite. Field copies that shared sprite into a component, and finds the way back
 * from sprite to asset through Of, which searches Made.
 */
#include "toolkit/scoring/sprite_asset.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/core/handle.h"
#include "engine/scene/fields.h"
#include "toolkit/core/korvel_extensions_scene.h"

namespace Korvel {

namespace {

// Every SpriteAsset made, for Of(); dead entries are dropped as they are met.
std::vector<engine::Ref<SpriteAsset>>& Made() {
    static auto* made = new std::vector<engine::Ref<SpriteAsset>>();  // outlives the assets
    return *made;
}

}  // namespace

SpriteAsset::SpriteAsset() {
    Made().emplace_back(this);
}

SpriteAsset::~SpriteAsset() = default;

void SpriteAsset::Fields(engine::FieldVisitor& v) {
    v("image", image);
}

void SpriteAsset::ReadContent(const nlohmann::json& content, const std::string& file) {
    Asset::ReadContent(content, file);
    if (image.empty()) throw engine::ContentError(file, "", "image", "the path of an image file");
    try {
        sprite = std::make_shared<engine::Sprite>(
            KorvelExtensions::GetSprite((engine::Assets::Root() / image).string()));
    } catch (const std::exception& e) {
        throw engine::ContentError(
            file, "", "image",
            "a PNG or JPEG file under the asset root (" + std::string(e.what()) + ")");
    }
}

void SpriteAsset::Field(engine::FieldVisitor& v, std::string_view name,
                        std::shared_ptr<engine::Sprite>& field) {
    engine::AssetRefSlot slot;
    slot.set = [&field](engine::Asset* a) {
        if (!a) {
            field = nullptr;
            return true;
        }
        // Another type of asset is refused before the field is touched, so the field keeps its old
        // sprite.
        auto* s = dynamic_cast<SpriteAsset*>(a);
        if (!s) return false;
        // The field shares ownership, so the picture outlives its asset; Of then finds no holder
        // and the getter gives nullptr.
        field = s->sprite;
        return true;
    };
    slot.get = [&field]() -> engine::Asset* { return Of(field.get()); };
    slot.expected = "a SpriteAsset asset";
    v.VisitAssetRef(name, slot);
}

SpriteAsset* SpriteAsset::Of(const engine::Sprite* sprite) {
    if (!sprite) return nullptr;
    auto& made = Made();
    // Dropped before the search because the loop dereferences each entry.
    std::erase_if(made, [](const engine::Ref<SpriteAsset>& r) { return !r; });
    for (const engine::Ref<SpriteAsset>& r : made)
        if (r->sprite.get() == sprite) return r.Get();
    return nullptr;
}

}  // namespace Korvel
