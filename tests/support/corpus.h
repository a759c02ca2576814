// The corpus of real screen files that some tests and the benchmarks use. Its folder is the
// setting KLARVEN_CORPUS (an environment variable), or ../shared/corpus beside the source tree
// when that exists; without either, the tests that need it are skipped with no_corpus_line().
// tools/corpus applies the same rule for the scripts.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace klarven::support {

// The corpus folder; empty when there is none.
inline std::filesystem::path corpus_dir()
{
    namespace fs = std::filesystem;
    fs::path dir;
    if (const char* set = std::getenv("KLARVEN_CORPUS"); set != nullptr && *set != '\0') {
        dir = set;
    } else {
        dir = fs::path(KLARVEN_SOURCE_DIR) / ".." / "shared" / "corpus";
    }
    std::error_code ec;
    return fs::is_directory(dir, ec) ? fs::absolute(dir, ec).lexically_normal() : fs::path();
}

// Why a test that needs the corpus did not run: one line naming the setting.
inline std::string no_corpus_line()
{
    const char* set = std::getenv("KLARVEN_CORPUS");
    if (set != nullptr && *set != '\0') {
        return std::string("no corpus: KLARVEN_CORPUS=") + set + " is not a folder";
    }
    return "no corpus: set KLARVEN_CORPUS to a folder of real screen files (default "
           "../shared/corpus)";
}

// The regular files of `dir` whose extension is `ext` in any case (".rip"), in name order.
inline std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir,
                                                   const std::string& ext)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string e = entry.path().extension().string();
        std::transform(e.begin(), e.end(), e.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && e == ext) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The screen files of the corpus, in name order; none without a corpus.
inline std::vector<std::filesystem::path> corpus_files()
{
    const std::filesystem::path dir = corpus_dir();
    return dir.empty() ? std::vector<std::filesystem::path>() : files_in(dir, ".rip");
}

inline std::vector<uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// The bytes of every screen file of the corpus, in name order.
inline std::vector<std::vector<uint8_t>> corpus_bytes()
{
    std::vector<std::vector<uint8_t>> files;
    for (const std::filesystem::path& path : corpus_files()) {
        files.push_back(read_bytes(path));
    }
    return files;
}

}   // namespace klarven::support
