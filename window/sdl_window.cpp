// The window presenter, built as the module klarven-window.so: shows the 640 x 350 framebuffer
// in an SDL window, stretched to 4:3.
//
// The framebuffer holds colour indexes; they are mapped through its palette here, at
// presentation, so a palette change shows on the next frame without touching the pixels. The
// picture is stretched straight into the window's own surface by the rule of 4:3 pictures
// (device/picture.h): a window row that lies across two screen rows mixes their colours by
// thirds, so no line of the art is lost. No renderer, so opening the window loads no 3D
// driver. Drawing only marks the framebuffer
// dirty; pump() looks at the window's events at most every few milliseconds and shows the
// picture at most about 60 times a second, and always before a wait, so primitives never pay
// for the window.
//
// The window opens at the largest whole multiple of 640 x 480 that fits the display's usable
// area; F11 and Alt+Enter switch between it and the full screen.
//
// One window serves the whole run: close() (the end of a file) keeps it, so moving from one
// file to the next does not flicker, and shutdown() at program end destroys it.
#include "device/presenter.h"

#include "device/graphics.h"
#include "device/picture.h"
#include "window/private/window_host.h"
#include "window/private/window_layout.h"

#include <SDL.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace klarven {

namespace {

constexpr uint32_t kFrameMs = 16;   // the shortest time between two frames while drawing
constexpr uint32_t kPollMs = 4;     // and between two looks at the window's events

// Milliseconds on a clock that only goes forward; differences stay right when it wraps.
uint32_t now_ms()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class SdlPresenter final : public Presenter {
public:
    explicit SdlPresenter(const WindowHost& host) : host_(host) {}

    bool open(std::string& reason) override
    {
        if (!video_) {
            // Ctrl-C stays with the program's own handler, which restores the terminal.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            // The window's own surface, never an OpenGL texture standing in for it: loading a
            // 3D driver costs more than a whole picture takes to draw.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            const bool chosen = keep_to_real_displays();
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                reason = chosen ? SDL_GetError()
                                : std::string("no display for a window: ") + SDL_GetError();
                return false;
            }
            video_ = true;
        }
        if (window_ == nullptr && !create(reason)) {
            return false;
        }
        SDL_SetWindowTitle(window_, title_.c_str());
        present();
        return true;
    }

    void close() override
    {
        // The window stays, showing the last picture, until the next file or the end.
    }

    void pump(bool force) override
    {
        if (window_ == nullptr) {
            return;
        }
        const uint32_t now = now_ms();
        if (!force && now - last_poll_ < kPollMs) {
            return;
        }
        last_poll_ = now;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        finish_events();
        if (force || redraw_ || (host_.framebuffer().dirty && now - last_present_ >= kFrameMs)) {
            present();
        }
    }

    void wait_event(unsigned ms) override
    {
        if (window_ == nullptr) {
            SDL_Delay(ms);
            return;
        }
        if (host_.framebuffer().dirty || redraw_) {
            present();
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) {
            handle(event);
            while (SDL_PollEvent(&event) != 0) {
                handle(event);
            }
        }
        finish_events();
        if (redraw_) {
            present();
        }
    }

    void set_title(const std::string& title) override
    {
        title_ = title;
        if (window_ != nullptr) {
            SDL_SetWindowTitle(window_, title_.c_str());
        }
    }

    void shutdown() override
    {
        if (staging_ != nullptr) {
            SDL_FreeSurface(staging_);
            staging_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (video_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Quit();
            video_ = false;
        }
    }

private:
    // Without a display SDL would fall back to its offscreen driver: a window nobody sees,
    // waiting for keys nobody can press. Unless the user chose a driver, only drivers that
    // show something are tried. True when the user's choice stands.
    static bool keep_to_real_displays()
    {
        if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
            return true;
        }
        std::string drivers;
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string name = SDL_GetVideoDriver(i);
            if (name == "offscreen" || name == "dummy" || name == "evdev") {
                continue;
            }
            if (name == "wayland" && !wayland_reachable()) {
                continue;   // its library would only print a complaint of its own
            }
            drivers += drivers.empty() ? name : "," + name;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        return false;
    }

    // A Wayland connection needs the runtime directory, or a socket given by its full path.
    static bool wayland_reachable()
    {
        const char* socket = SDL_getenv("WAYLAND_DISPLAY");
        return SDL_getenv("XDG_RUNTIME_DIR") != nullptr || (socket != nullptr && socket[0] == '/');
    }

    bool create(std::string& reason)
    {
        SDL_Rect usable{0, 0, kPictureWidth, kPictureHeight};
        SDL_GetDisplayUsableBounds(0, &usable);
        const int scale = window_scale(usable.w, usable.h);
        window_ =
            SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth * scale, kPictureHeight * scale, SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) {
            reason = SDL_GetError();
            return false;
        }
        return true;
    }

    void handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT: close_requested_ = true; break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            const Uint16 mod = event.key.keysym.mod;
            const bool alt_enter =
                (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
            if (key == SDLK_F11 || alt_enter) {
                // The window's own keys: the screen file never sees them.
                if (event.key.repeat == 0) {
                    switch_full_screen();
                }
                break;
            }
            host_.key_pressed(key, mod);
            break;
        }
        default: break;
        }
    }

    void switch_full_screen()
    {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        redraw_ = true;
    }

    // Closing the window is the Esc key, once however many close events came together.
    void finish_events()
    {
        if (close_requested_) {
            close_requested_ = false;
            host_.push_key(27, 1);
        }
    }

    // The surface the picture is scaled into: the window's own when it has four bytes a pixel,
    // else one of that kind, copied over in the window's format.
    SDL_Surface* target(SDL_Surface* window)
    {
        if (window->format->BytesPerPixel == 4) {
            return window;
        }
        if (staging_ == nullptr || staging_->w != window->w || staging_->h != window->h) {
            SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, window->w, window->h, 32,
                                                      SDL_PIXELFORMAT_XRGB8888);
        }
        return staging_;
    }

    void present()
    {
        SDL_Surface* window = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
        SDL_Surface* out = window != nullptr ? target(window) : nullptr;
        if (out == nullptr || SDL_LockSurface(out) != 0) {
            return;
        }
        Framebuffer& fb = host_.framebuffer();
        // colors[m][a][b]: colour a over colour b mixed by m, as 4:3 pictures mix them.
        Rgb rgb[16];
        for (int i = 0; i < 16; ++i) {
            rgb[i] = host_.ega_to_rgb(fb.palette[i]);
        }
        Uint32 colors[3][16][16];
        for (int m = 0; m < 3; ++m) {
            for (int a = 0; a < 16; ++a) {
                for (int b = 0; b < 16; ++b) {
                    colors[m][a][b] = SDL_MapRGB(out->format, mixed_channel(rgb[a].r, rgb[b].r, m),
                                                 mixed_channel(rgb[a].g, rgb[b].g, m),
                                                 mixed_channel(rgb[a].b, rgb[b].b, m));
                }
            }
        }
        const PictureArea area = picture_area(out->w, out->h);
        if (columns_.size() != size_t(area.width)) {
            columns_.resize(size_t(area.width));
            for (int x = 0; x < area.width; ++x) {
                columns_[size_t(x)] = uint16_t(x * kScreenWidth / area.width);
            }
        }
        auto row = [&](int y) {
            return reinterpret_cast<Uint32*>(static_cast<uint8_t*>(out->pixels) + y * out->pitch);
        };
        const size_t row_bytes = size_t(area.width) * 4;
        PictureRow shown{-1, -1, 0};   // the framebuffer rows the last window row shows
        for (int y = 0; y < out->h; ++y) {
            Uint32* line = row(y);
            if (y < area.y || y >= area.y + area.height) {
                std::memset(line, 0, size_t(out->w) * 4);
                continue;
            }
            std::memset(line, 0, size_t(area.x) * 4);
            std::memset(line + area.x + area.width, 0, size_t(out->w - area.x - area.width) * 4);
            const PictureRow source = stretched_row(y - area.y, area.height);
            if (source == shown) {
                std::memcpy(line + area.x, row(y - 1) + area.x, row_bytes);
                continue;
            }
            const uint8_t* upper = fb.pixels[source.upper];
            const uint8_t* lower = fb.pixels[source.lower];
            const auto& mixed = colors[source.mix];
            for (int x = 0; x < area.width; ++x) {
                const uint16_t column = columns_[size_t(x)];
                line[area.x + x] = mixed[upper[column] & 15][lower[column] & 15];
            }
            shown = source;
        }
        fb.dirty = false;
        SDL_UnlockSurface(out);
        if (out != window) {
            SDL_BlitSurface(out, nullptr, window, nullptr);
        }
        SDL_UpdateWindowSurface(window_);
        redraw_ = false;
        last_present_ = now_ms();
    }

    const WindowHost& host_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* staging_ = nullptr;
    std::vector<uint16_t> columns_;   // the framebuffer column of each picture column
    std::string title_ = "KLARVEN";
    bool video_ = false;
    bool redraw_ = false;
    bool close_requested_ = false;
    uint32_t last_present_ = 0;
    uint32_t last_poll_ = 0;
};

}   // namespace

}   // namespace klarven

extern "C" __attribute__((visibility("default"))) klarven::Presenter*
klarven_window_presenter(const klarven::WindowHost* host)
{
    using namespace klarven;
    if (host == nullptr || host->version != kWindowHostVersion) {
        return nullptr;
    }
    static SdlPresenter instance(*host);
    return &instance;
}
