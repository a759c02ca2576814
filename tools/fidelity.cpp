// Compares pictures as colours: each pixel is looked up in its own picture's palette, so two
// pictures agree where they show the same RGB colour whatever their palette order.
//
//   klarven_fidelity REFERENCE_DIR NAME=DIR...   per reference picture, the share of pixels each
//                                                DIR's picture of the same name shows alike;
//                                                then the median and the count at 99 % or more
//   klarven_fidelity --diff DIR_A DIR_B          per picture, the pixels that differ between
//                                                two sets of renders
//
// Names are matched without regard to case, on the part before the extension. The screenshots'
// bottom-right pixel is left out of the share: it is an artefact of the way they were taken,
// not of what was drawn there.
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 350;

struct Picture {
    std::vector<uint8_t> rgb;   // kWidth x kHeight x 3
};

bool read_picture(const fs::path& path, Picture& pic, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    if (image.width != kWidth || image.height != kHeight) {
        png_image_free(&image);
        error = "not 640 x 350";
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    pic.rgb.assign(size_t(kWidth) * kHeight * 3, 0);
    if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// The PNG files of a directory by their upper-case stem.
std::map<std::string, fs::path> pictures_in(const fs::path& dir)
{
    std::map<std::string, fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && upper(entry.path().extension().string()) == ".PNG") {
            found[upper(entry.path().stem().string())] = entry.path();
        }
    }
    return found;
}

// Pixels whose colours differ; the bottom-right one is skipped when `skip_corner`.
long differing(const Picture& a, const Picture& b, bool skip_corner)
{
    long n = 0;
    const size_t count = size_t(kWidth) * kHeight - (skip_corner ? 1 : 0);
    for (size_t i = 0; i < count; ++i) {
        n += std::memcmp(&a.rgb[3 * i], &b.rgb[3 * i], 3) != 0;
    }
    return n;
}

std::string with_commas(long v)
{
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

int usage()
{
    std::fprintf(stderr, "usage: klarven_fidelity REFERENCE_DIR NAME=DIR...\n"
                         "       klarven_fidelity --diff DIR_A DIR_B\n");
    return 2;
}

int diff_renders(const fs::path& a_dir, const fs::path& b_dir)
{
    const auto a = pictures_in(a_dir);
    const auto b = pictures_in(b_dir);
    int changed = 0, compared = 0;
    long total = 0;
    for (const auto& [name, path] : a) {
        auto other = b.find(name);
        if (other == b.end()) {
            std::printf("%-14s only in %s\n", name.c_str(), a_dir.c_str());
            continue;
        }
        Picture pa, pb;
        std::string error;
        if (!read_picture(path, pa, error) || !read_picture(other->second, pb, error)) {
            std::printf("%-14s unreadable: %s\n", name.c_str(), error.c_str());
            continue;
        }
        ++compared;
        const long n = differing(pa, pb, false);
        if (n != 0) {
            ++changed;
            total += n;
            std::printf("%-14s %9s px\n", name.c_str(), with_commas(n).c_str());
        }
    }
    for (const auto& [name, path] : b) {
        if (a.find(name) == a.end()) {
            std::printf("%-14s only in %s\n", name.c_str(), b_dir.c_str());
        }
    }
    std::printf("%d of %d pictures differ, %s px in all\n", changed, compared,
                with_commas(total).c_str());
    return 0;
}

struct Column {
    std::string name;
    std::map<std::string, fs::path> pictures;
    std::vector<double> shares;
};

int fidelity(const fs::path& reference_dir, std::vector<Column>& columns)
{
    const auto references = pictures_in(reference_dir);
    if (references.empty()) {
        std::fprintf(stderr, "klarven_fidelity: no screenshots in %s\n", reference_dir.c_str());
        return 1;
    }
    const double compared = double(kWidth) * kHeight - 1;
    std::printf("%-14s", "file");
    for (const Column& c : columns) {
        std::printf(" %22s", c.name.c_str());
    }
    std::printf("\n");
    for (const auto& [name, path] : references) {
        Picture ref;
        std::string error;
        if (!read_picture(path, ref, error)) {
            std::printf("%-14s screenshot unreadable: %s\n", name.c_str(), error.c_str());
            continue;
        }
        std::printf("%-14s", name.c_str());
        for (Column& c : columns) {
            auto it = c.pictures.find(name);
            Picture pic;
            if (it == c.pictures.end() || !read_picture(it->second, pic, error)) {
                // A picture that was not made counts as nothing right.
                c.shares.push_back(0);
                std::printf(" %22s", "no picture");
                continue;
            }
            const long n = differing(pic, ref, true);
            const double share = 100.0 * (compared - double(n)) / compared;
            c.shares.push_back(share);
            std::printf(" %8.2f %% %8s px", share, with_commas(n).c_str());
        }
        std::printf("\n");
    }
    std::printf("%-14s", "median");
    for (Column& c : columns) {
        std::vector<double> s = c.shares;
        std::sort(s.begin(), s.end());
        const size_t n = s.size();
        const double median = n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
        std::printf(" %20.2f %%", median);
    }
    std::printf("\n%-14s", ">= 99 %");
    for (Column& c : columns) {
        const long good =
            std::count_if(c.shares.begin(), c.shares.end(), [](double v) { return v >= 99.0; });
        const std::string figure = std::to_string(good) + " of " + std::to_string(c.shares.size());
        std::printf(" %22s", figure.c_str());
    }
    std::printf("\n");
    return 0;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--diff") == 0) {
        return diff_renders(argv[2], argv[3]);
    }
    if (argc < 3) {
        return usage();
    }
    std::vector<Column> columns;
    for (int i = 2; i < argc; ++i) {
        const char* eq = std::strchr(argv[i], '=');
        if (eq == nullptr) {
            return usage();
        }
        columns.push_back({std::string(argv[i], size_t(eq - argv[i])), pictures_in(eq + 1), {}});
    }
    return fidelity(argv[1], columns);
}
