// quorvel_make_metadata <module name> <output file> [payload file]
// Writes a supplementary-metadata file for the interpreter's registration.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/base/AtomicFile.h"
#include "platform/modules/RuntimeApi.h"

// Exit code 2 means a wrong argument count, 1 a failure to read, build or write, and 0 success.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: quorvel_make_metadata <module name> <output file> [payload file]\n";
        return 2;
    }
    // Stays empty when no payload file is named, and is passed on as such.
    std::string payload;
    if (argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::cerr << "quorvel_make_metadata: cannot read " << argv[3] << "\n";
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        payload = bytes.str();
    }
    try {
        // The content is built in memory first, so a failure here leaves no new folder or file
        // behind.
        const std::string file = platform::modules::MetadataFile::Write(argv[1], payload);
        const std::filesystem::path out(argv[2]);
        // A bare name such as "out.bin" has no parent path, so there is no folder to create.
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        platform::WriteFileAtomically(out, file);
    } catch (const std::exception& e) {
        std::cerr << "quorvel_make_metadata: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
