// The driver's own state for the file being shown. Written by app/; the listings (decode/, bbs/)
// print `file` in their heading and upper-case it in place.
#pragma once

#include <cstdint>
#include <string>

namespace klarven {

struct DriverState {
    std::string file;          // the name argument, cut and extended in place
    std::string match_name;    // bare name of the current match (no directory part)
    std::string match_dir;     // directory the match was found in ("" for the current one)
    uint32_t match_size = 0;   // its size in bytes
    int16_t isit = 0;          // the key read at the end-of-file wait
    int16_t showings = 0;      // status-box showings of this file
    void reset() { *this = DriverState{}; }
};
extern DriverState drv;

}   // namespace klarven
