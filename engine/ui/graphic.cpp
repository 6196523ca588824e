/*
 * Lists each component's content fields by name for a FieldVisitor, and turns a Text's public
 * fields into the settings its layout cache is asked with.
 */
#include "engine/ui/graphic.h"

#include "engine/scene/fields.h"

namespace engine {

void Graphic::Fields(FieldVisitor& v) {
    v("color", color_);
    v("raycastTarget", raycastTarget);
}

// The fields are public and can change without notice, so they are gathered afresh on each call
// and the cache decides whether to lay out again. A new field that affects layout must be copied
// here too, or changing it has no effect.
const TextLayout& Text::Layout(const Rect& rect) const {
    TextSettings s;
    s.fontStyle = fontStyle;
    s.fontSize = fontSize;
    s.lineSpacing = lineSpacing;
    s.alignment = alignment;
    s.horizontalOverflow = horizontalOverflow;
    s.verticalOverflow = verticalOverflow;
    s.bestFit = resizeTextForBestFit;
    s.minSize = resizeTextMinSize;
    s.maxSize = resizeTextMaxSize;
    s.richText = supportRichText;
    return cache_.Get(text_, s, rect);
}

void Text::Fields(FieldVisitor& v) {
    // The base call adds the colour and raycastTarget, which Text would otherwise leave out.
    Graphic::Fields(v);
    v("text", text_);
    v("fontStyle", fontStyle);
    v("fontSize", fontSize);
    v("lineSpacing", lineSpacing);
    v("alignment", alignment);
    v("horizontalOverflow", horizontalOverflow);
    v("verticalOverflow", verticalOverflow);
    v("resizeTextForBestFit", resizeTextForBestFit);
    v("resizeTextMinSize", resizeTextMinSize);
    v("resizeTextMaxSize", resizeTextMaxSize);
    v("supportRichText", supportRichText);
}

void Image::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    // "type" names the component in a content file's entry.
    v("imageType", type);
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillAmount", fillAmount);
    v("cornerRadius", cornerRadius);
}

void Shadow::Fields(FieldVisitor& v) {
    v("effectColor", effectColor);
    v("effectDistance", effectDistance);
}

}  // namespace engine
