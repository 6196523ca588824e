#pragma once
// A picture as content: an asset file that names an image file under the asset root,
//
//   {"type": "SpriteAsset", "image": "ui/row_player.png"}
//
// decoded once, when the asset loads, into a sprite covering the whole image. Components
// keep the sprite itself (a std::shared_ptr<engine::Sprite>, as an image element does) and
// declare it with SpriteAsset::Field, so a content file sets it by the asset's path:
//
//   SpriteAsset::Field(v, "spritePlayer", spritePlayer);   // "spritePlayer": "ui/row_player"

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/asset.h"
#include "engine/ui/sprite.h"

namespace Korvel {

class SpriteAsset : public engine::Asset {
  public:
    std::string image;                       ///< PNG or JPEG file, relative to the asset root
    std::shared_ptr<engine::Sprite> sprite;  ///< the decoded picture

    SpriteAsset();
    ~SpriteAsset() override;

    void Fields(engine::FieldVisitor& v) override;
    // Reads the fields, then decodes the image; a file that is missing or no such image
    // refuses the asset, naming the field.
    void ReadContent(const nlohmann::json& content, const std::string& file) override;

    // Declares a sprite field set through a SpriteAsset; none clears it.
    static void Field(engine::FieldVisitor& v, std::string_view name,
                      std::shared_ptr<engine::Sprite>& field);
    // The live asset that holds `sprite`, for showing a field's value; nullptr when none.
    static SpriteAsset* Of(const engine::Sprite* sprite);
};

}  // namespace Korvel
