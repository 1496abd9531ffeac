// quorvel_pack_content <out folder> <package> <version> <location>=<file>...
// Writes a content folder: version file, manifest and one raw bundle per
// asset.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "devserver/ContentPacker.h"

// Exit code 2 means bad usage, 1 a failed read or write. Every input is read before
// WriteContentFolder runs, so a bad argument leaves the output folder untouched.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: quorvel_pack_content <out folder> <package> <version> "
                     "<location>=<file>...\n";
        return 2;
    }
    std::vector<devserver::ContentAsset> assets;
    // Assets start at argv[4]; with only three arguments the loop is skipped and an empty list is
    // packed.
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        // Splits at the first '=': "a=b=c" gives location "a" and file "b=c", so a location can't
        // contain '='. An empty location is refused below.
        const auto eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "quorvel_pack_content: expected <location>=<file>, got " << arg << "\n";
            return 2;
        }
        std::ifstream in(arg.substr(eq + 1), std::ios::binary);
        if (!in) {
            std::cerr << "quorvel_pack_content: cannot read " << arg.substr(eq + 1) << "\n";
            return 1;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        assets.push_back({arg.substr(0, eq), bytes.str()});
    }
    try {
        for (const auto& b : devserver::WriteContentFolder(argv[1], argv[2], argv[3], assets)) {
            std::cout << b.location << " -> " << b.name << " (" << b.size << " bytes, sha256 "
                      << b.sha256 << ")\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "quorvel_pack_content: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
