// The loaded-object registry: entries by kind in registration order, gone
// when their registration ends (also by a move over it); the host's
// pictures, UI resource files and fonts listed while they are loaded; a
// test's script answering instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/engine/LoadedObjects.h"
#include "platform/ui/Picture.h"
#include "platform/ui/UIResource.h"
#include "platform/ui/render/Font.h"
#include "tests/support/ui/UiFixture.h"

namespace {

using platform::LoadedObject;
using platform::LoadedObjectKind;
using platform::LoadedObjectRegistration;
using platform::LoadedObjects;

// The entries of a kind whose names start with `prefix` (others may be
// listed by whatever the process loaded).
std::vector<LoadedObject> Listed(LoadedObjectKind kind, const std::string& prefix) {
    // FindAll returns a list of the caller's own here, so filtering it leaves the registry
    // untouched.
    auto all = LoadedObjects::FindAll(kind);
    // rfind with position 0 can only match at the start of the name, so anything but 0 means the
    // prefix is missing. An empty prefix matches every name.
    std::erase_if(all, [&](const LoadedObject& o) { return o.name.rfind(prefix, 0) != 0; });
    return all;
}

// Drops ids and sizes for checks that care only about which entries are listed and in what order.
std::vector<std::string> Names(const std::vector<LoadedObject>& objects) {
    std::vector<std::string> names;
    for (const auto& o : objects) names.push_back(o.name);
    return names;
}

TEST(LoadedObjects, EntriesByKindInOrderUntilTheirRegistrationEnds) {
    // The mesh is registered between the two textures to show that kinds are kept apart while
    // order within a kind holds. The t. prefix keeps these entries distinct from whatever else the
    // process has loaded.
    auto a = LoadedObjects::Register(LoadedObjectKind::Texture, "t.a", 100);
    auto m = LoadedObjects::Register(LoadedObjectKind::Mesh, "t.mesh", 7);
    auto b = LoadedObjects::Register(LoadedObjectKind::Texture, "t.b", 200);
    const auto textures = Listed(LoadedObjectKind::Texture, "t.");
    ASSERT_EQ(textures.size(), 2u);
    // Compares id, name and size together, so the listed id must be the one that the registration
    // handle reports.
    EXPECT_EQ(textures[0], (LoadedObject{a.InstanceId(), "t.a", 100}));
    EXPECT_EQ(textures[1], (LoadedObject{b.InstanceId(), "t.b", 200}));
    EXPECT_GT(a.InstanceId(), 0);
    EXPECT_NE(a.InstanceId(), b.InstanceId());
    EXPECT_EQ(Names(Listed(LoadedObjectKind::Mesh, "t.")), std::vector<std::string>{"t.mesh"});
    // The empty prefix filters nothing out, so this expects no audio clip at all in the whole
    // process.
    EXPECT_TRUE(Listed(LoadedObjectKind::AudioClip, "").empty());

    // Ends the entry early, while the handle itself is still in scope.
    a.Reset();
    EXPECT_EQ(Names(Listed(LoadedObjectKind::Texture, "t.")), std::vector<std::string>{"t.b"});
    b = std::move(m);  // "t.b" ends; the mesh lives on in b
    EXPECT_TRUE(Listed(LoadedObjectKind::Texture, "t.").empty());
    EXPECT_EQ(Names(Listed(LoadedObjectKind::Mesh, "t.")), std::vector<std::string>{"t.mesh"});
    {
        // Moving must hand over the one entry without copying it. Both sources, m from the
        // assignment above and b from here, then report id 0, and leaving the block ends the mesh
        // entry.
        LoadedObjectRegistration moved(std::move(b));
        EXPECT_EQ(m.InstanceId(), 0);
        EXPECT_EQ(b.InstanceId(), 0);
    }
    EXPECT_TRUE(Listed(LoadedObjectKind::Mesh, "t.").empty());
}

TEST(LoadedObjects, AScriptAnswersWhileSet) {
    auto real = LoadedObjects::Register(LoadedObjectKind::Font, "s.real", 1);
    // The script replaces the registry's answer for every kind, so kinds it does not know get an
    // empty list. The id -5 cannot be mistaken for a registered one, as those are positive.
    LoadedObjects::SetScriptForTest([](LoadedObjectKind kind) {
        if (kind == LoadedObjectKind::Font)
            return std::vector<LoadedObject>{{-5, "s.scripted", 42}};
        return std::vector<LoadedObject>{};
    });
    EXPECT_EQ(LoadedObjects::FindAll(LoadedObjectKind::Font),
              (std::vector<LoadedObject>{{-5, "s.scripted", 42}}));
    // The script is process-wide and has to be removed. The entry registered before it was set
    // must then show again, untouched.
    LoadedObjects::SetScriptForTest(nullptr);
    EXPECT_EQ(Names(Listed(LoadedObjectKind::Font, "s.")), std::vector<std::string>{"s.real"});
}

class LoadedHostObjectsTest : public testsupport::UiFixture {};

TEST_F(LoadedHostObjectsTest, PicturesAndUiResourcesAreListedWhileLoaded) {
    // 3 x 2 pixels at 4 bytes each make 24 bytes. That decoded size is what the listing must
    // report, not the size of the PNG file.
    platform::ui::Picture pixels{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 0x80)};
    WriteResource("Listed/pic.png", platform::ui::EncodePng(pixels));
    const std::string tree = R"({"name": "Root"})";
    WriteResource("Listed/tree.json", tree);

    auto picture = platform::ui::LoadPictureResource("Listed/pic");
    ASSERT_TRUE(picture);
    auto textures = Listed(LoadedObjectKind::Texture, "Listed/");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].name, "Listed/pic");
    EXPECT_EQ(textures[0].runtimeMemorySize, 24);
    // The cache gives the same picture: still one entry.
    EXPECT_EQ(platform::ui::LoadPictureResource("Listed/pic"), picture);
    EXPECT_EQ(Listed(LoadedObjectKind::Texture, "Listed/").size(), 1u);

    auto resource = platform::ui::UIResource::Load("Listed/tree");
    ASSERT_TRUE(resource);
    const auto texts = Listed(LoadedObjectKind::TextAsset, "Listed/");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].name, "Listed/tree");
    // A text resource reports the length of its file contents.
    EXPECT_EQ(texts[0].runtimeMemorySize, static_cast<std::int64_t>(tree.size()));

    // A changed file replaces the cached picture: the old one leaves with
    // its last holder.
    const auto file = assetsDir_.Path() / "Resources" / "Listed" / "pic.png";
    platform::ui::Picture bigger{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0x10)};
    WriteResource("Listed/pic.png", platform::ui::EncodePng(bigger));
    // Two writes in quick succession can end up with the same file time. Moving it 5 seconds ahead
    // makes sure that the change can be noticed.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    auto reloaded = platform::ui::LoadPictureResource("Listed/pic");
    // The old picture is still held by the variable above, so both versions are listed under the
    // same name.
    EXPECT_EQ(Listed(LoadedObjectKind::Texture, "Listed/").size(), 2u);
    // Lets go of the last holder. The 64 bytes below, 4 x 4 x 4, show that the entry left is the
    // new picture.
    picture.reset();
    textures = Listed(LoadedObjectKind::Texture, "Listed/");
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].runtimeMemorySize, 64);
}

TEST(LoadedObjects, AFontIsListedWhileItLives) {
    const std::filesystem::path path = platform::ui::kDefaultFontPath;
    // The same font may already be loaded by something else in the process, so the test compares
    // against a starting count instead of zero.
    const auto before = Listed(LoadedObjectKind::Font, path.stem().string()).size();
    {
        platform::ui::Font font(path);
        const auto fonts = Listed(LoadedObjectKind::Font, path.stem().string());
        ASSERT_EQ(fonts.size(), before + 1);
        // Entries come in registration order, so the font just made is the last one. Its reported
        // size is that of the font file.
        EXPECT_EQ(fonts.back().runtimeMemorySize,
                  static_cast<std::int64_t>(std::filesystem::file_size(path)));
    }
    EXPECT_EQ(Listed(LoadedObjectKind::Font, path.stem().string()).size(), before);
}

}  // namespace
