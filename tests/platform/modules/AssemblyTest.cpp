/*
 * Loads shared objects from their bytes and checks the reflection layer above them: lookup by
 * exact name, reading and writing static properties, invoking methods, and the exception type
 * given for each kind of failure. Each fixture test starts with the good module loaded, so a later
 * load can be compared with it by pointer. The tests on copies and staging take a baseline of open
 * descriptors first and then expect exact differences, which ties them to Linux and its
 * /proc/self/fd. Two plain tests need no loaded module and cover malformed images and the naming
 * of standard exceptions.
 */
#include "platform/modules/Assembly.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/Crypto.h"

namespace platform::modules {
namespace {

// Binary mode and the stream buffer copy keep the image byte for byte, zero bytes included. A file
// that cannot be opened fails the test here but still returns, with an empty string.
std::string ReadModule(const std::string& file) {
    std::ifstream in(std::string(QUORVEL_TEST_MODULE_DIR) + "/" + file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The iteration holds a descriptor on the directory itself and counts that too. Every call does so
// alike, which is why the tests compare two counts and never use one as an absolute number.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Turns the outcome into text so that a load that succeeds shows up as a mismatch with "no error".
// An exception outside the ReflectionError family is not caught and fails the test by itself.
std::string TypeNameOfLoadError(std::string_view bytes) {
    try {
        Assembly::Load(bytes);
    } catch (const ReflectionError& e) {
        return e.TypeName();
    }
    return "no error";
}

class AssemblyTest : public ::testing::Test {
protected:
    void SetUp() override { assembly_ = Assembly::Load(ReadModule("libquorvel_FixtureModule.so")); }
    // Only for types the module is known to have, as the result is dereferenced. Tests for absent
    // types call GetType directly.
    const Type& T(const char* name) {
        const Type* t = assembly_->GetType(name);
        EXPECT_NE(t, nullptr) << name;
        return *t;
    }
    std::shared_ptr<Assembly> assembly_;
};

TEST_F(AssemblyTest, ReadsTheDescriptorAndFindsMembers) {
    EXPECT_EQ(assembly_->FullName(), "FixtureModule, Version=1.0.0");
    EXPECT_EQ(assembly_->TypeNames(), (std::vector<std::string>{"GameEntry", "GameEntryState"}));
    EXPECT_NE(T("GameEntryState").GetProperty("Channel"), nullptr);
    EXPECT_NE(T("GameEntry").GetMethod("Start"), nullptr);
}

TEST_F(AssemblyTest, MissingTypePropertyOrMethodIsNull) {
    EXPECT_EQ(assembly_->GetType("Missing"), nullptr);
    EXPECT_EQ(assembly_->GetType("gameentry"), nullptr);  // exact names
    EXPECT_EQ(T("GameEntryState").GetProperty("RemoteMainURL"), nullptr);
    // Properties and methods are looked up apart: Channel exists as a property and Start as a
    // method, yet neither is found through the other lookup.
    EXPECT_EQ(T("GameEntryState").GetMethod("Channel"), nullptr);
    EXPECT_EQ(T("GameEntry").GetMethod("Stop"), nullptr);
    EXPECT_EQ(T("GameEntry").GetProperty("Start"), nullptr);
}

TEST_F(AssemblyTest, SetsStaticPropertiesAndInvokesStaticMethod) {
    const Type& state = T("GameEntryState");
    state.GetProperty("Channel")->SetValue("velmarsk");
    state.GetProperty("AppVersion")->SetValue(9);
    EXPECT_EQ(state.GetProperty("AppVersion")->GetInt(), 9);

    T("GameEntry").GetMethod("Start")->Invoke();
    // The module builds this text itself, so it shows that Start saw both values set above, in the
    // module's own statics.
    EXPECT_EQ(state.GetProperty("Calls")->GetText(), "Start(velmarsk,9);");
}

TEST_F(AssemblyTest, WrongValueTypeThrowsArgumentException) {
    const Type& state = T("GameEntryState");
    try {
        // The type name is compared as well, hence try and catch. FAIL() returns from the test
        // when nothing is thrown.
        state.GetProperty("AppVersion")->SetValue("nine");
        FAIL() << "no error";
    } catch (const ReflectionError& e) {
        EXPECT_EQ(e.TypeName(), "ArgumentException");
    }
    EXPECT_THROW(state.GetProperty("Channel")->SetValue(9), ArgumentException);
    EXPECT_THROW(state.GetProperty("Rejected")->GetInt(), ArgumentException);  // no getter
}

TEST_F(AssemblyTest, ErrorsThrownInsideTheModuleBecomeTargetInvocationException) {
    try {
        T("GameEntry").GetMethod("Fail")->Invoke();
        FAIL() << "no error";
    } catch (const TargetInvocationException& e) {
        EXPECT_EQ(e.TypeName(), "TargetInvocationException");
        // The inner message keeps the original error as its type name and text, while TypeName()
        // reports the wrapper.
        EXPECT_EQ(e.InnerMessage(), "Exception: entry failed");
        EXPECT_NE(std::string(e.what()).find("entry failed"), std::string::npos);
    }
    try {
        // The value type fits here and the setter itself throws, so its ArgumentException arrives
        // wrapped. A value of the wrong type, as in the test before, throws ArgumentException
        // directly.
        T("GameEntryState").GetProperty("Rejected")->SetValue(1);
        FAIL() << "no error";
    } catch (const TargetInvocationException& e) {
        EXPECT_EQ(e.InnerMessage(), "ArgumentException: rejected value");
    }
}

// An in-process re-boot loads the same bytes again: no second copy, and no
// second memory file held open. Other bytes are another module.
TEST_F(AssemblyTest, LoadingTheSameBytesAgainGivesTheLoadedModuleAndOtherBytesACopy) {
    const std::string bytes = ReadModule("libquorvel_FixtureModule.so");
    // Taken after SetUp, so the file of the module already loaded is part of the baseline.
    const auto before = OpenDescriptors();
    for (int reboot = 0; reboot < 3; ++reboot) {
        auto again = Assembly::Load(bytes);
        EXPECT_EQ(again, assembly_);
    }
    // With the digest the caller checked the bytes against: the same module.
    EXPECT_EQ(Assembly::Load(bytes, platform::Sha256(bytes)), assembly_);
    EXPECT_EQ(OpenDescriptors(), before);
    T("GameEntryState").GetProperty("AppVersion")->SetValue(1);

    // One byte more is another image (the loader ignores trailing bytes).
    auto changed = Assembly::Load(bytes + '\0');
    EXPECT_NE(changed, assembly_);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    changed->GetType("GameEntryState")->GetProperty("AppVersion")->SetValue(2);
    // Writing 2 through the copy left the 1 set before it: the two images have separate statics.
    EXPECT_EQ(T("GameEntryState").GetProperty("AppVersion")->GetInt(), 1);
    EXPECT_EQ(Assembly::Load(bytes + '\0'), changed);
}

// The memory files of loaded modules, and whether each is sealed against
// writes.
std::vector<bool> ModuleFilesSealed() {
    std::vector<bool> sealed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // A link that cannot be read gives an empty path through the error code overload, which
        // the name check below then skips.
        const auto target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.find("memfd:quorvel-module") == std::string::npos)
            continue;
        const int seals = ::fcntl(std::stoi(entry.path().filename().string()), F_GET_SEALS);
        // The sign is tested first because fcntl returns -1 on failure, and -1 has every bit set,
        // so both seal tests would pass.
        sealed.push_back(seals >= 0 && (seals & F_SEAL_WRITE) && (seals & F_SEAL_SHRINK));
    }
    return sealed;
}

// An image staged ahead of its load (on a worker thread in the launcher) is
// the file the load opens: one memory file per image, sealed, and other
// bytes of the same size never stand in for it.
TEST_F(AssemblyTest, AStagedImageIsTheFileItsLoadOpens) {
    // Two extra zero bytes make this image differ from the fixture module and from the one-byte
    // variant above, so its load cannot be answered with either.
    const std::string bytes = ReadModule("libquorvel_FixtureModule.so") + std::string(2, '\0');
    std::string other = bytes;
    // Same length, different last byte: a match by size or by leading bytes would confuse the two.
    other.back() = '\1';
    const auto before = OpenDescriptors();
    Assembly::Stage(other);
    Assembly::Stage(bytes);
    Assembly::Stage(bytes);  // staged already
    // Two distinct images give two files; the repeated Stage adds none.
    EXPECT_EQ(OpenDescriptors(), before + 2);

    auto staged = Assembly::Load(bytes, platform::Sha256(bytes));
    EXPECT_NE(staged, assembly_);
    EXPECT_EQ(OpenDescriptors(), before + 2);  // the staged file is the module's
    staged->GetType("GameEntryState")->GetProperty("AppVersion")->SetValue(7);
    EXPECT_EQ(staged->GetType("GameEntryState")->GetProperty("AppVersion")->GetInt(), 7);
    Assembly::Stage(bytes);  // loaded: nothing more is written
    EXPECT_EQ(OpenDescriptors(), before + 2);
    EXPECT_EQ(Assembly::Load(other, platform::Sha256(other)) == staged, false);

    const std::vector<bool> sealed = ModuleFilesSealed();
    // The fixture module, `bytes` and `other` make three. It is a lower bound because other tests
    // in the same process may have left module files open.
    EXPECT_GE(sealed.size(), 3u);
    for (bool s : sealed) EXPECT_TRUE(s);
}

// SetUp has loaded a good module by now, so a load that wrongly reused it would report "no error"
// here.
TEST_F(AssemblyTest, AnotherModuleLoadedLaterIsReadFromItsOwnBytes) {
    // The loader must not hand back the module loaded first.
    EXPECT_EQ(TypeNameOfLoadError(ReadModule("libquorvel_NoDescriptorModule.so")),
              "BadImageFormatException");
    EXPECT_EQ(TypeNameOfLoadError(ReadModule("libquorvel_BadDescriptorModule.so")),
              "BadImageFormatException");
}

TEST(AssemblyLoadErrors, BytesThatAreNoModuleGiveBadImageFormat) {
    // 200 bytes keep the 64-byte header of a 64-bit ELF image but cut off nearly everything it
    // points to, so this case starts out like a real module.
    std::string truncated = ReadModule("libquorvel_FixtureModule.so").substr(0, 200);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a module"},
        {"truncated image", truncated},
        {"no descriptor", ReadModule("libquorvel_NoDescriptorModule.so")},
        {"bad descriptor magic", ReadModule("libquorvel_BadDescriptorModule.so")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypeNameOfLoadError(c.bytes), "BadImageFormatException") << c.name;
    }
}

TEST(ErrorTypeNames, StandardErrorsHaveReadableNames) {
    EXPECT_EQ(ErrorTypeName(std::invalid_argument("x")), "ArgumentException");
    // std::invalid_argument derives from std::logic_error, so the derived type must be recognised
    // first; otherwise the line above would give InvalidOperationException.
    EXPECT_EQ(ErrorTypeName(std::logic_error("x")), "InvalidOperationException");
    EXPECT_EQ(ErrorTypeName(std::runtime_error("x")), "Exception");
    EXPECT_EQ(ErrorTypeName(BadImageFormatException("x")), "BadImageFormatException");
}

}  // namespace
}  // namespace platform::modules
