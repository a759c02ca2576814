// The recording of a file's drawing for /gif.
#include "app/export.h"

#include "output/animation.h"
#include "state/options.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

// Made on first use: it holds a whole screen, which a run without /gif does not need.
Animation& recording()
{
    static Animation animation;
    return animation;
}
std::string recording_error;   // why the recording could not start, if it could not

}   // namespace

PictureShape export_shape()
{
    return {opt.SCALE, opt.ASPECT != OFF};
}

void begin_recording()
{
    recording_error.clear();
    if (!recording().begin(export_shape(), opt.GIF_LOOP != OFF, recording_error)) {
        return;
    }
    serial_begin(opt.LINE_SPEED != 0 ? opt.LINE_SPEED : kDefaultLineSpeed, &recording());
}

bool finish_recording(std::vector<uint8_t>& gif, std::string& error)
{
    serial_end();
    if (!recording_error.empty()) {
        error = recording_error;
        return false;
    }
    return recording().finish(gif, error);
}

}   // namespace klarven
