/*
 * Puts a thin VFS in front of SQLite's default one so that writes can be made to fail on demand.
 * Opening a file fills one block of memory with our File header and, right behind it, the real
 * VFS's own file object; the file methods step from the first to the second and forward the call.
 * Write first checks a path text shared by the whole process and may answer SQLITE_FULL instead.
 * Install has to run before a connection is opened, while SetFull also affects files already open
 * through the wrapper.
 */
#include "tests/support/SqliteFullDisk.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

// Guards fullPathPart: SetFull may reassign the string while another thread is searching with it.
std::mutex fullMutex;  // any thread that writes through SQLite
std::string fullPathPart;

// The real VFS must get its own pointer back, not ours, because it may read its own pAppData.
// Install stores that pointer before registering.
sqlite3_vfs* Real(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// An open file: our methods first, the real file right behind.
struct File {
    // Must stay the first member: SQLite passes a pointer to this base, and Outer casts it
    // straight back to File.
    sqlite3_file base;
    const char* path;  // SQLite keeps it valid until the file is closed; null for temp files
    // `this + 1` skips one whole File, so with 8-byte pointers the real file object starts 16
    // bytes in. The room for it comes from szOsFile in Install.
    sqlite3_file* Inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Outer(sqlite3_file* f) {
    return reinterpret_cast<File*>(f);
}

// Matches by substring, so "a.db" also hits "/d/a.db-wal". The empty check is needed because
// strstr finds "" in every path, which would make each named file full.
bool WritesFail(const File* f) {
    std::lock_guard lock(fullMutex);
    return !fullPathPart.empty() && f->path != nullptr &&
           std::strstr(f->path, fullPathPart.c_str()) != nullptr;
}

int Close(sqlite3_file* f) {
    sqlite3_file* inner = Outer(f)->Inner();
    // Closes just the real file; the memory holding both objects belongs to SQLite.
    return inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xRead(inner, buffer, amount, offset);
}
int Write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Decided on each call and before forwarding, so a refused write leaves the real file
    // untouched.
    if (WritesFail(Outer(f))) {
        return SQLITE_FULL;
    }
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xWrite(inner, buffer, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xTruncate(inner, size);
}
int Sync(sqlite3_file* f, int flags) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xSync(inner, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xFileSize(inner, size);
}
int Lock(sqlite3_file* f, int level) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xLock(inner, level);
}
int Unlock(sqlite3_file* f, int level) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xUnlock(inner, level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xCheckReservedLock(inner, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xFileControl(inner, op, arg);
}
int SectorSize(sqlite3_file* f) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xSectorSize(inner);
}
int DeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xDeviceCharacteristics(inner);
}
// Reached through method tables of version 2 and up; a version 1 file has no shared-memory methods
// to forward to.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xShmMap(inner, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xShmLock(inner, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    sqlite3_file* inner = Outer(f)->Inner();
    inner->pMethods->xShmBarrier(inner);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xShmUnmap(inner, deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xFetch(inner, offset, amount, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    sqlite3_file* inner = Outer(f)->Inner();
    return inner->pMethods->xUnfetch(inner, offset, p);
}

// Our methods in the version of the real file's ones.
const sqlite3_io_methods* MethodsLike(const sqlite3_io_methods* real) {
    // Static because open files keep pointing into this table.
    static const sqlite3_io_methods versions[3] = {
        {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
         FileControl, SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr},
        {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
         FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
         nullptr, nullptr},
        {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
         FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
         Fetch, Unfetch},
    };
    // Clamped to 1..3: 0 gives 1, 2 stays 2, 4 gives 3. Claiming a higher version than the real
    // file would forward calls to methods it lacks.
    const int version = real->iVersion < 1 ? 1 : real->iVersion > 3 ? 3 : real->iVersion;
    return &versions[version - 1];
}

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Outer(f);
    // SQLite calls xClose after a failed open if pMethods is set, so null here means there is
    // nothing to close.
    file->base.pMethods = nullptr;
    sqlite3_file* inner = file->Inner();
    // Cleared so that the test after xOpen sees what the real VFS set, not leftover memory.
    inner->pMethods = nullptr;
    const int rc = Real(vfs)->xOpen(Real(vfs), name, inner, flags, outFlags);
    // Tests the methods, not rc: a real open that failed but set its methods still needs closing,
    // so it gets our methods too and Close reaches it.
    if (inner->pMethods == nullptr) {
        return rc;
    }
    file->path = name;
    file->base.pMethods = MethodsLike(inner->pMethods);
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Real(vfs)->xDelete(Real(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xDlOpen(Real(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Real(vfs)->xDlError(Real(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    Real(vfs)->xDlClose(Real(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Real(vfs)->xRandomness(Real(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int micros) {
    return Real(vfs)->xSleep(Real(vfs), micros);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Real(vfs)->xCurrentTime(Real(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Real(vfs)->xGetLastError(Real(vfs), size, out);
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}

}  // namespace

void SqliteFullDisk::Install() {
    // Runs once, even with concurrent callers; if the lambda throws, the next call tries again.
    static const bool installed = [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // xCurrentTimeInt64, forwarded below, exists from VFS version 2 on.
        if (real == nullptr || real->iVersion < 2) {
            throw std::runtime_error("SqliteFullDisk: no default SQLite VFS of version 2");
        }
        // Static because SQLite keeps the pointer after registration.
        static sqlite3_vfs vfs{};
        vfs.iVersion = 2;
        // SQLite allocates this many bytes per file: a 16-byte File and a real size of 120 give
        // 136.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = "quorvel-full-disk";
        vfs.pAppData = real;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        // The 1 makes this VFS the default. The real one was looked up earlier, so pAppData cannot
        // point back to this wrapper.
        if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
            throw std::runtime_error("SqliteFullDisk: cannot register the VFS");
        }
        return true;
    }();
    (void)installed;
}

// Replaces the previous text, so one pattern is in force at a time, for the whole process.
void SqliteFullDisk::SetFull(const std::string& pathPart) {
    std::lock_guard lock(fullMutex);
    fullPathPart = pathPart;
}

}  // namespace testsupport
