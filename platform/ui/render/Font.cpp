/*
 * Takes glyph data from one FreeType face by two cached paths. Metrics are loaded once per
 * codepoint, kept per em and multiplied by the size; bitmaps are rendered per codepoint and pixel
 * size. Each load overwrites the face's single glyph slot, so results are copied into the maps.
 * Map entries are not erased, so returned references last as long as the font.
 */
#include "platform/ui/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <system_error>

namespace platform::ui {

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float unitsPerEm = 1000;
    // The face goes first, because closing the library would free it as well. This also cleans up
    // when the Font constructor throws halfway, as face_ is already built by then.
    ~Face() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

Font::Font(const std::filesystem::path& file) : face_(std::make_unique<Face>()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw FontError("font file " + file.string() +
                        " is missing (install fonts-wqy-microhei or set the font path)");
    if (FT_Init_FreeType(&face_->library) != 0)
        throw FontError("FreeType failed to start");
    if (FT_New_Face(face_->library, file.c_str(), 0, &face_->face) != 0)
        throw FontError("font file " + file.string() + " cannot be read as a font");
    FT_Select_Charmap(face_->face, FT_ENCODING_UNICODE);
    // Fonts without scalable outlines may report 0 here, and the metrics divide by this value.
    face_->unitsPerEm = face_->face->units_per_EM > 0 ? face_->face->units_per_EM : 1000;
    const auto bytes = std::filesystem::file_size(file, ec);
    registration_ = LoadedObjects::Register(LoadedObjectKind::Font, file.stem().string(),
                                            ec ? 0 : static_cast<std::int64_t>(bytes));
}

// Defined here because destroying face_ needs the complete Face type.
Font::~Font() = default;

const Font::Outline& Font::Unscaled(char32_t codepoint) {
    auto it = outlines_.find(codepoint);
    if (it != outlines_.end())
        return it->second;
    Outline o;
    FT_Face f = face_->face;
    const float em = face_->unitsPerEm;
    // A failed load leaves zero metrics, which are cached too, so it is not tried again.
    if (FT_Load_Char(f, codepoint, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        const FT_Glyph_Metrics& m = f->glyph->metrics;
        // An advance of 1024 in a font of 2048 units per em is stored as 0.5 and gives 10 at size
        // 20.
        o.advance = static_cast<float>(f->glyph->advance.x) / em;
        o.box = {static_cast<float>(m.horiBearingX) / em, static_cast<float>(m.horiBearingY) / em,
                 static_cast<float>(m.width) / em, static_cast<float>(m.height) / em};
    }
    return outlines_.emplace(codepoint, o).first->second;
}

float Font::Advance(char32_t codepoint, float size) {
    return Unscaled(codepoint).advance * size;
}

GlyphBox Font::Box(char32_t codepoint, float size) {
    const GlyphBox b = Unscaled(codepoint).box;
    return {b.left * size, b.top * size, b.width * size, b.height * size};
}

float Font::Ascent(float size) {
    return static_cast<float>(face_->face->ascender) / face_->unitsPerEm * size;
}

float Font::Descent(float size) {
    // FreeType's descender is negative below the baseline; the sign is turned to give a positive
    // depth.
    return -static_cast<float>(face_->face->descender) / face_->unitsPerEm * size;
}

const GlyphBitmap& Font::Bitmap(char32_t codepoint, int pixelSize) {
    const auto key = std::make_pair(codepoint, pixelSize);
    auto it = bitmaps_.find(key);
    if (it != bitmaps_.end())
        return it->second;
    GlyphBitmap bitmap;
    FT_Face f = face_->face;
    // The size belongs to the shared face, so it is set before each render. A size of 0 or less,
    // or a failure, caches an empty bitmap.
    if (pixelSize > 0 && FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(pixelSize)) == 0 &&
        FT_Load_Char(f, codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
        const FT_Bitmap& b = f->glyph->bitmap;
        bitmap.width = static_cast<int>(b.width);
        bitmap.height = static_cast<int>(b.rows);
        bitmap.left = f->glyph->bitmap_left;
        bitmap.top = f->glyph->bitmap_top;
        bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
        // FreeType rows are pitch bytes apart and may be padded; the copy is packed to exactly
        // width bytes a row.
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x)
                bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x] =
                    b.buffer[y * b.pitch + x];
        }
    }
    return bitmaps_.emplace(key, std::move(bitmap)).first->second;
}

}  // namespace platform::ui
