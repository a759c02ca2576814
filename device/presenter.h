// Something that shows the framebuffer to a person: the SDL window, or nothing (headless runs,
// tests, PNG export). The graphics device opens and closes it; console and keyboard waits pump it.
#pragma once

#include <string>

namespace klarven {

class Presenter {
public:
    virtual ~Presenter() = default;
    // Called by initgraph(). False with `reason` set when no picture can be shown.
    virtual bool open(std::string& reason) = 0;
    // Called by closegraph(). The presenter may keep its window for the next file.
    virtual void close() = 0;
    // Shows the framebuffer if it changed and enough time has passed (about 60 frames a second);
    // `force` shows it now. Handles window events, turning key presses into keys.
    virtual void pump(bool force) = 0;
    // Waits up to `ms` milliseconds for an event (key or window), showing the picture first.
    virtual void wait_event(unsigned ms) = 0;
    virtual void set_title(const std::string& title) = 0;
    // Ends for good (program exit).
    virtual void shutdown() = 0;
};

// The presenter in use, or nullptr for none. Set by the driver before the first initgraph().
void set_presenter(Presenter* presenter);
Presenter* presenter();

}   // namespace klarven
