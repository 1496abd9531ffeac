/*
 * Keeps a label's mesh in step with its fields. UpdateMeshIfChanged compares the current layout
 * inputs with those of the last build and calls Rebuild on a difference. Rebuild fills the mesh
 * through the virtual OnPopulateMesh, which by default lays out the stored text.
 */
#include "platform/ui/Text.h"

#include "platform/ui/RectTransform.h"

namespace platform::ui {

TextLayoutInput Text::Input(std::string_view shown) const {
    TextLayoutInput in;
    in.text = shown;
    in.style.color = color;
    in.style.size = fontSize;
    in.style.bold = bold;
    in.alignment = alignment;
    in.richText = richText;
    in.wrap = wrap;
    if (const auto* rt = RectTransform::Of(Owner()))
        in.rect = rt->GetRect();
    return in;
}

Text::Key Text::CurrentKey() const {
    // A field that Input starts to use must be added here as well, or changing it will not rebuild
    // the mesh.
    Key key{text, fontSize, color, alignment, richText, wrap, bold, {}};
    if (const auto* rt = RectTransform::Of(Owner()))
        key.rect = rt->GetRect();
    return key;
}

void Text::PopulateFrom(std::string_view shown, TextMesh& mesh) const {
    auto result = LayoutText(Input(shown), DefaultFontMetrics());
    mesh.vertices.clear();
    mesh.vertices.reserve(result.glyphs.size() * 4);
    // Vertices follow glyph order, four each: glyph 3 owns vertices 12 to 15.
    for (const auto& g : result.glyphs) {
        for (const auto& corner : g.quad) mesh.vertices.push_back({corner, g.style.color});
    }
    mesh.glyphs = std::move(result.glyphs);
    mesh.linesLaidOut = result.linesLaidOut;
}

void Text::OnPopulateMesh(TextMesh& mesh) {
    PopulateFrom(text, mesh);
}

void Text::Rebuild() {
    // Taken before the mesh is filled, so a field changed during OnPopulateMesh still shows as a
    // difference at the next check.
    built_ = CurrentKey();
    everBuilt_ = true;
    OnPopulateMesh(mesh_);
}

void Text::UpdateMeshIfChanged() {
    if (!everBuilt_ || !(CurrentKey() == built_))
        Rebuild();
}

float Text::PreferredWidth() const {
    return PreferredTextWidth(Input(text), DefaultFontMetrics());
}

float Text::PreferredHeight() const {
    return PreferredTextHeight(Input(text), DefaultFontMetrics());
}

}  // namespace platform::ui
