/*
 * Turns the bytes of a shared library into an Assembly whose types, properties and methods can be
 * looked up by name and called. Load reuses a module with the same digest, or else takes a staged
 * memory file or writes one, opens it with dlopen, validates the exported descriptor and indexes
 * it. Stage can do the writing ahead of time on another thread. Both share one process-wide
 * registry under a single mutex. The reflection objects point into the module's own descriptor
 * tables, so they rely on the library staying mapped.
 */
#include "platform/modules/Assembly.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/Crypto.h"
#include "platform/base/UniqueFd.h"

namespace platform::modules {

namespace {

// A sealed memory file holding an image, written ahead of its Load.
struct StagedImage {
    // Owned by the registry entry until Load takes it or closes it; a plain int, so copying the
    // struct does not close anything.
    int fd;
    std::size_t size;
};

// Modules stay loaded for the process: their code may be referenced by
// callbacks they registered. Each distinct image is loaded once, keyed by its
// SHA-256. Guarded by its mutex (Load and Stage may run anywhere).
struct LoadedModules {
    std::mutex mutex;
    // The shared_ptr here keeps an Assembly alive after its callers have dropped theirs.
    std::map<std::string, std::shared_ptr<Assembly>> byDigest;
    std::map<std::string, StagedImage> staged;  // by SHA-256; taken by Load
};

// A function-local static is built on first use, and C++ makes that safe when several threads
// arrive together.
LoadedModules& Loaded() {
    static LoadedModules loaded;
    return loaded;
}

std::string DlError() {
    // dlerror clears its state when read, so it is called once and the result kept; null means no
    // error is pending.
    const char* e = ::dlerror();
    return e ? e : "unknown loader error";
}

void ValidatePropertyDescriptor(const QuorvelPropertyDescriptor& p, const std::string& typeName) {
    if (!p.name || !*p.name)
        throw BadImageFormatException("A property of type " + typeName + " has no name");
    // Only the setter matching the kind is required, and an unknown kind fails both tests. Getters
    // are optional, so GetText and GetInt check for them on use.
    bool ok =
        (p.kind == QUORVEL_VALUE_TEXT && p.setText) || (p.kind == QUORVEL_VALUE_INT && p.setInt);
    if (!ok) {
        throw BadImageFormatException("Property " + typeName + "." + p.name +
                                      " has no setter of its kind");
    }
}

// Checks everything the Assembly and Type constructors and the Info classes later use without a
// test: names, tables and the function pointers they call. It must therefore run before an
// Assembly is built.
void ValidateDescriptor(const QuorvelModuleDescriptor* d) {
    if (!d)
        throw BadImageFormatException("The module descriptor is null");
    // Magic and version come first, because the remaining fields have a known layout only when
    // both match.
    if (d->magic != QUORVEL_MODULE_MAGIC)
        throw BadImageFormatException("The module descriptor has a bad magic");
    if (d->abiVersion != QUORVEL_MODULE_ABI_VERSION) {
        throw BadImageFormatException("Unsupported module descriptor version " +
                                      std::to_string(d->abiVersion));
    }
    if (!d->fullName || !*d->fullName)
        throw BadImageFormatException("The module has no full name");
    // An empty table may be null: a count of 0 with no pointer passes, a count of 3 with no
    // pointer is refused.
    if (d->typeCount > 0 && !d->types)
        throw BadImageFormatException("The module's type table is missing");
    for (std::size_t i = 0; i < d->typeCount; ++i) {
        const QuorvelTypeDescriptor& t = d->types[i];
        if (!t.name || !*t.name)
            throw BadImageFormatException("A type of the module has no name");
        if ((t.propertyCount > 0 && !t.properties) || (t.methodCount > 0 && !t.methods)) {
            throw BadImageFormatException(std::string("The member table of type ") + t.name +
                                          " is missing");
        }
        for (std::size_t k = 0; k < t.propertyCount; ++k)
            ValidatePropertyDescriptor(t.properties[k], t.name);
        for (std::size_t k = 0; k < t.methodCount; ++k) {
            const QuorvelMethodDescriptor& m = t.methods[k];
            if (!m.name || !*m.name || !m.invoke) {
                throw BadImageFormatException(std::string("A method of type ") + t.name +
                                              " is incomplete");
            }
        }
    }
}

// A memory file holding `bytes`, sealed against any change; its descriptor.
// FileLoadException when it cannot be made.
int WriteImage(std::string_view bytes) {
    // Without MFD_ALLOW_SEALING the file starts out sealed against further seals, and the
    // F_ADD_SEALS call below would fail.
    platform::UniqueFd fd(::memfd_create("quorvel-module", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.Get() < 0) {
        throw FileLoadException(std::string("Could not create the module's memory file: ") +
                                std::strerror(errno));
    }
    if (const int error = platform::WriteAll(fd.Get(), bytes)) {
        throw FileLoadException(std::string("Could not write the module image: ") +
                                std::strerror(error));
    }
    // F_SEAL_SEAL fixes the set of seals itself. This has to follow the write, since F_SEAL_WRITE
    // and F_SEAL_GROW would make it fail.
    if (::fcntl(fd.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
        0) {
        throw FileLoadException(std::string("Could not seal the module image: ") +
                                std::strerror(errno));
    }
    // From here the caller owns the descriptor; on the throwing paths above, fd still holds it.
    const int raw = fd.Get();
    fd.Release();
    return raw;
}

// Runs a call into the module; anything it throws becomes
// TargetInvocationException.
template <class F>
auto CallIntoModule(F&& call) {
    // The auto return type hands values back by copy and also allows calls that return void.
    try {
        return call();
    } catch (const std::exception& e) {
        throw TargetInvocationException(ErrorTypeName(e) + ": " + e.what());
    } catch (...) {
        throw TargetInvocationException("Unknown error");
    }
}

}  // namespace

void PropertyInfo::SetValue(std::string_view text) const {
    if (!IsText()) {
        throw ArgumentException("Property " + Name() +
                                " is not a text property; cannot set a text value");
    }
    // The text goes over as pointer and length, since a string_view need not end in a null
    // character.
    CallIntoModule([&] { d_->setText(text.data(), text.size()); });
}

void PropertyInfo::SetValue(int value) const {
    if (!IsInt()) {
        throw ArgumentException("Property " + Name() +
                                " is not an int property; cannot set an int value");
    }
    CallIntoModule([&] { d_->setInt(value); });
}

std::string PropertyInfo::GetText() const {
    if (!IsText() || !d_->getText)
        throw ArgumentException("Property " + Name() + " has no text getter");
    // The copy is made inside the call because the module's pointer is valid only until the next
    // set. A null result reads as empty text.
    return CallIntoModule([&] {
        const char* v = d_->getText();
        return std::string(v ? v : "");
    });
}

int PropertyInfo::GetInt() const {
    if (!IsInt() || !d_->getInt)
        throw ArgumentException("Property " + Name() + " has no int getter");
    return CallIntoModule([&] { return static_cast<int>(d_->getInt()); });
}

void MethodInfo::Invoke() const {
    CallIntoModule([&] { d_->invoke(); });
}

Type::Type(const QuorvelTypeDescriptor& d) : name_(d.name) {
    // try_emplace keeps the first entry when a name is listed twice; methods below behave the
    // same. The map values point at the descriptors and do not copy them.
    for (std::size_t i = 0; i < d.propertyCount; ++i) {
        properties_.try_emplace(d.properties[i].name, d.properties[i]);
    }
    for (std::size_t i = 0; i < d.methodCount; ++i)
        methods_.try_emplace(d.methods[i].name, d.methods[i]);
}

const PropertyInfo* Type::GetProperty(std::string_view name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

const MethodInfo* Type::GetMethod(std::string_view name) const {
    auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

std::shared_ptr<Assembly> Assembly::Load(std::string_view bytes) {
    return Load(bytes, Sha256(bytes));
}

// The lock taken below is held through dlopen and the descriptor call, so code the module runs at
// that time must not call Load or Stage.
std::shared_ptr<Assembly> Assembly::Load(std::string_view bytes, const std::string& digest) {
    // The literal is split because a hex escape takes every hex digit after it, and the E would
    // become part of the number.
    static constexpr std::string_view kElfMagic =
        "\x7f"
        "ELF";
    if (bytes.empty())
        throw BadImageFormatException("The module image is empty");
    // substr shortens itself to the bytes present, so an image of two bytes compares unequal and
    // is refused here.
    if (bytes.substr(0, kElfMagic.size()) != kElfMagic) {
        throw BadImageFormatException("The bytes are not a module image");
    }

    // An image loaded already is the same module: no second copy, memory
    // file or descriptor (an in-process re-boot loads the same bytes again).
    std::lock_guard lock(Loaded().mutex);  // dlerror is per thread, but keep loads in order
    if (auto it = Loaded().byDigest.find(digest); it != Loaded().byDigest.end())
        return it->second;

    int staged = -1;
    // The entry is erased whether or not its file fits, so the descriptor has one owner: the
    // UniqueFd below, or nobody once closed. A size that differs from the bytes given means a
    // fresh file is written.
    if (auto it = Loaded().staged.find(digest); it != Loaded().staged.end()) {
        if (it->second.size == bytes.size())
            staged = it->second.fd;
        else
            ::close(it->second.fd);
        Loaded().staged.erase(it);
    }
    platform::UniqueFd fd(staged >= 0 ? staged : WriteImage(bytes));

    // Descriptor 7, for example, is opened as /proc/self/fd/7, which gives dlopen a path to a file
    // that has no name on disk.
    const std::string path = "/proc/self/fd/" + std::to_string(fd.Get());
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw BadImageFormatException("Could not load the module: " + DlError());
    // The loader knows the module by this path and answers a later dlopen of
    // the same path with it, even after dlclose when the module cannot be
    // unloaded. So the descriptor stays open: its number is never reused.
    fd.Release();

    auto fn = reinterpret_cast<QuorvelModuleDescriptorFn>(
        ::dlsym(handle, QUORVEL_MODULE_DESCRIPTOR_SYMBOL));
    // A failure from here on gives back the dlopen reference and reaches the caller as
    // BadImageFormatException, also when the module's own function threw.
    try {
        if (!fn) {
            throw BadImageFormatException(std::string("The module exports no ") +
                                          QUORVEL_MODULE_DESCRIPTOR_SYMBOL);
        }
        const QuorvelModuleDescriptor* d = CallIntoModule([&] { return fn(); });
        ValidateDescriptor(d);
        // make_shared cannot reach the private constructor, hence the plain new.
        std::shared_ptr<Assembly> assembly(new Assembly(handle, *d));
        Loaded().byDigest.emplace(digest, assembly);
        return assembly;
    } catch (const BadImageFormatException&) {
        ::dlclose(handle);
        throw;
    } catch (const TargetInvocationException& e) {
        ::dlclose(handle);
        throw BadImageFormatException("The module descriptor could not be read: " +
                                      e.InnerMessage());
    }
}

void Assembly::Stage(std::string_view bytes) {
    const std::string digest = Sha256(bytes);  // its own: a Load checked by it finds this file
    {
        std::lock_guard lock(Loaded().mutex);
        // Saves writing a file nobody needs. The lock is then dropped, so the answer may be out of
        // date by the time the file is ready.
        if (Loaded().byDigest.count(digest) != 0 || Loaded().staged.count(digest) != 0)
            return;
    }
    int fd = -1;
    try {
        fd = WriteImage(bytes);  // outside the lock: a load elsewhere goes on meanwhile
    } catch (const FileLoadException&) {
        return;
    }
    std::lock_guard lock(Loaded().mutex);
    // Checked again because another thread may have loaded or staged the same bytes during the
    // write. Either way this copy is surplus and gets closed; otherwise the registry now owns it.
    if (Loaded().byDigest.count(digest) != 0 ||
        !Loaded().staged.emplace(digest, StagedImage{fd, bytes.size()}).second) {
        ::close(fd);
    }
}

Assembly::Assembly(void* handle, const QuorvelModuleDescriptor& d)
    : handle_(handle), fullName_(d.fullName) {
    // Of two types with the same name the first listed wins.
    for (std::size_t i = 0; i < d.typeCount; ++i) types_.try_emplace(d.types[i].name, d.types[i]);
}

Assembly::~Assembly() = default;

// The pointer refers into types_, so it is good only while the Assembly lives.
const Type* Assembly::GetType(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

std::vector<std::string> Assembly::TypeNames() const {
    std::vector<std::string> names;
    // Names come out in the map's sorted order, not in the order of the module's table.
    for (const auto& [name, type] : types_) names.push_back(name);
    return names;
}

}  // namespace platform::modules
