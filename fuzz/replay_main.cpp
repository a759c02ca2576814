// A main for the fuzz targets when libFuzzer is not there: runs every file named on the command
// line (or every regular file of a named directory) once through LLVMFuzzerTestOneInput.
// Arguments that begin with '-' are libFuzzer flags and are ignored, so the same command line
// works for both builds.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool read_file(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

void collect(const std::string& path, std::vector<std::string>& files)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string full = path + "/" + entry->d_name;
        struct stat est {};
        if (stat(full.c_str(), &est) == 0 && S_ISREG(est.st_mode)) {
            found.push_back(full);
        }
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
}

}   // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            collect(argv[i], files);
        }
    }
    std::vector<uint8_t> bytes;
    size_t done = 0;
    for (const std::string& path : files) {
        if (!read_file(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        std::fprintf(stderr, "Running: %s\n", path.c_str());
        // An exact-size heap copy, so that a read one byte too far lands outside the block.
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
        if (!bytes.empty()) {
            std::memcpy(copy, bytes.data(), bytes.size());
        }
        LLVMFuzzerTestOneInput(copy, bytes.size());
        std::free(copy);
        ++done;
    }
    std::fprintf(stderr, "replay: %zu inputs executed\n", done);
    return 0;
}
