/*
 * Turns PNG bytes into RGBA8 pixels and back through libpng, and caches decoded picture resources.
 * The file functions wrap the in-memory ones: reading takes in the whole file and decodes it,
 * writing encodes first and then hands the bytes to the atomic writer. A libpng error stores its
 * message and jumps back to the setjmp in ReadImage or WriteImage. These return false, and their
 * callers free the libpng structs before throwing PngError.
 */
#include "platform/ui/Picture.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/base/AtomicFile.h"
#include "platform/engine/EngineResources.h"
#include "platform/engine/LoadedObjects.h"

namespace platform::ui {
namespace {

// The read position in a borrowed string, which must outlive the decoding.
struct ReadState {
    const std::string* bytes;
    std::size_t offset = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // With 100 bytes and an offset of 90, a request for 20 gives 110 > 100. png_error does not
    // return, so the copy below never runs past the end.
    if (state->offset + count > state->bytes->size())
        png_error(png, "truncated PNG data");
    std::memcpy(out, state->bytes->data() + state->offset, count);
    state->offset += count;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), count);
}

// Nothing is buffered, so there is nothing to flush. The function must still be passed: for a null
// one libpng falls back to its stdio flush, which takes the io pointer for a FILE*.
void Flush(png_structp) {}

// libpng requires that an error handler does not return. The message is copied into the caller's
// string before the jump, so it outlives the png struct.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

// Drops warnings, which libpng would otherwise print to stderr.
void OnWarning(png_structp, png_const_charp) {}

// Larger pictures are refused (outside files: no memory blow-up).
constexpr png_uint_32 kMaxSide = 16384;

// The libpng calls; false after a libpng error. setjmp sits in a frame of
// its own whose locals never change after it (nothing to clobber).
bool ReadImage(png_structp png, png_infop info, ReadState* state, Picture* picture,
               std::vector<png_bytep>* rows) {
    // A jump from OnError lands here with a non-zero value. The pixels and row pointers belong to
    // the caller, so the jump skips no destructor of theirs.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Set before png_read_info, which checks the header's size against it. The largest picture
    // still takes 16384 * 16384 * 4 bytes = 1 GiB.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_read_fn(png, state, ReadBytes);
    png_read_info(png, info);
    // Every format to 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Affects only pictures still without alpha, which become opaque. Palette or colour-key
    // transparency was already turned into alpha by png_set_expand.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Must precede png_read_update_info, so that png_read_image merges the passes of an interlaced
    // file into full rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->rgba.resize(static_cast<std::size_t>(picture->width) * picture->height * 4);
    rows->resize(picture->height);
    // With a width of 3, row 2 starts at byte 2 * 3 * 4 = 24. The pointers lead into rgba, which
    // must not be resized until the read is over.
    for (int y = 0; y < picture->height; ++y)
        (*rows)[y] = picture->rgba.data() + static_cast<std::size_t>(y) * picture->width * 4;
    png_read_image(png, rows->data());
    // Reads on to the end chunk, so a file cut off after its pixel data fails too.
    png_read_end(png, nullptr);
    return true;
}

bool WriteImage(png_structp png, png_infop info, const Picture* picture, std::string* out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, WriteBytes, Flush);
    png_set_IHDR(png, info, picture->width, picture->height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture->height; ++y) {
        png_write_row(png, const_cast<png_bytep>(picture->rgba.data() +
                                                 static_cast<std::size_t>(y) * picture->width * 4));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

Picture DecodePng(const std::string& bytes) {
    // The length test comes first, as png_sig_cmp reads 8 bytes. ReadState still starts at offset
    // 0, so libpng reads the signature again itself.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8))
        throw PngError("not a PNG file");
    std::string error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (!png)
        throw PngError("out of memory");
    png_infop info = png_create_info_struct(png);
    Picture picture;
    std::vector<png_bytep> rows;
    ReadState state{&bytes};
    const bool ok = info && ReadImage(png, info, &state, &picture, &rows);
    // Runs on success and failure alike, and before the throw. A null info is accepted here.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        throw PngError("bad PNG data: " + error);
    return picture;
}

std::string EncodePng(const Picture& picture) {
    // Keeps WriteImage inside the pixel buffer: a 2 x 3 picture must have exactly 24 bytes. The
    // sign tests come first because a negative side would turn into a huge size_t.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4)
        throw PngError("picture size does not match its pixels");
    std::string out;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (!png)
        throw PngError("out of memory");
    png_infop info = png_create_info_struct(png);
    const bool ok = info && WriteImage(png, info, &picture, &out);
    png_destroy_write_struct(&png, &info);
    if (!ok)
        throw PngError("PNG encoding failed: " + error);
    return out;
}

Picture ReadPngFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw PngError("cannot read " + file.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        return DecodePng(bytes);
    } catch (const PngError& e) {
        // Adds the path, which DecodePng does not know.
        throw PngError(file.string() + ": " + e.what());
    }
}

void WritePngFile(const std::filesystem::path& file, const Picture& picture) {
    // Encoding ends before the writer is called, so a picture that cannot be encoded leaves the
    // target file alone.
    WriteFileAtomically(file, EncodePng(picture));
}

std::shared_ptr<const Picture> LoadPictureResource(std::string_view path) {
    const auto file = EngineResources::Find(path, {".png"});
    if (!file)
        return nullptr;
    // Decoded pictures by file and modification time. Main thread.
    static std::map<std::filesystem::path,
                    std::pair<std::filesystem::file_time_type, std::shared_ptr<const Picture>>>
        cache;
    // A failed time query sets ec instead of throwing; the cache is then passed over and the file
    // decoded.
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(*file, ec);
    if (auto it = cache.find(*file); it != cache.end() && !ec && it->second.first == stamp)
        return it->second.second;
    // Listed as a loaded Texture while any holder keeps the picture.
    struct Held {
        Picture picture;
        LoadedObjectRegistration registration;
    };
    // Decoded before it is registered, since the registration needs the pixel byte count. When
    // decoding throws, nothing is registered or cached.
    auto held = std::make_shared<Held>(Held{ReadPngFile(*file), {}});
    held->registration =
        LoadedObjects::Register(LoadedObjectKind::Texture, std::string(path),
                                static_cast<std::int64_t>(held->picture.rgba.size()));
    // Points at the picture but shares ownership of the whole Held, so pixels and registration end
    // together. The cache is itself a holder until a changed file time replaces its entry; earlier
    // callers then keep the old picture.
    std::shared_ptr<const Picture> picture(held, &held->picture);
    cache[*file] = {stamp, picture};
    return picture;
}

}  // namespace platform::ui
