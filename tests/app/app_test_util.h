// Helpers for the driver's tests: files in a folder of the test (TempFolder, the current
// folder while it lives), and a way to call the whole program with a command line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/driver.h"
#include "tests/support/temp_folder.h"

namespace klarven::test {

using support::TempFolder;

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// klarven_main with the program name and `args`.
inline int run_klarven(const std::vector<const char*>& args)
{
    std::vector<std::string> storage{"klarven"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    return klarven_main(static_cast<int>(storage.size()), argv.data());
}
inline int run_klarven(std::initializer_list<const char*> args)
{
    return run_klarven(std::vector<const char*>(args));
}

inline int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

}   // namespace klarven::test
