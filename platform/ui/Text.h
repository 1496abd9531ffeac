#pragma once
// A text label: its text (rich text tags optional), colour, size and
// alignment in the object's rectangle, laid out by TextLayout with the
// default font metrics. The mesh, four vertices per drawn glyph (top-left,
// top-right, bottom-right, bottom-left), is rebuilt by the canvas update
// when the text, its look or the rectangle's size changed, or at once by
// Rebuild. Subclasses change what is drawn through OnPopulateMesh.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

namespace platform::ui {

struct UIVertex {
    Vector2 position;
    Color color;
};

struct TextMesh {
    std::vector<UIVertex> vertices;  // 4 per glyph
    std::vector<LaidGlyph> glyphs;
    int linesLaidOut = 0;
};

class Text : public Graphic {
public:
    std::string text;
    float fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;
    bool bold = false;

    // The mesh as of the last build.
    const TextMesh& Mesh() const { return mesh_; }
    // Builds the mesh now.
    void Rebuild();
    // The canvas update: rebuilds when anything it depends on changed.
    void UpdateMeshIfChanged();

    // Layout sizes: the widest line unwrapped; all lines wrapped at the
    // rectangle's width.
    float PreferredWidth() const;
    float PreferredHeight() const;

protected:
    // The mesh hook: fills `mesh` (by default with the laid-out `text`).
    virtual void OnPopulateMesh(TextMesh& mesh);
    // Lays out `shown` with this label's look into `mesh`.
    void PopulateFrom(std::string_view shown, TextMesh& mesh) const;

private:
    TextLayoutInput Input(std::string_view shown) const;
    struct Key {
        std::string text;
        float fontSize = 0;
        Color color;
        TextAnchor alignment{};
        bool richText = false, wrap = false, bold = false;
        Rect rect;
        bool operator==(const Key&) const = default;
    };
    Key CurrentKey() const;

    TextMesh mesh_;
    Key built_;
    bool everBuilt_ = false;
};

}  // namespace platform::ui
