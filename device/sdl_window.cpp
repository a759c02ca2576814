// The window presenter: shows the 640 x 350 framebuffer in an SDL window stretched to 4:3.
//
// The framebuffer holds colour indexes; they are mapped through its palette here, at
// presentation, so a palette change shows on the next frame without touching the pixels.
// Drawing only marks the framebuffer dirty; the picture is shown by pump() at most about 60
// times a second, and always before a wait, so primitives never pay for the window.
//
// One window serves the whole run: close() (the end of a file) keeps it, so moving from one
// file to the next does not flicker, and shutdown() at program end destroys it.
#include "device/presenter.h"

#include "device/graphics.h"
#include "device/keyboard.h"
#include "device/private/sdl_keys.h"

#include <SDL.h>

#include <array>
#include <string>
#include <vector>

namespace klarven {

namespace {

constexpr int kWindowWidth = 960;    // 4:3 at a size that shows the 350 rows about doubled
constexpr int kWindowHeight = 720;
constexpr int kLogicalWidth = 640;   // the 4:3 area the picture is stretched over
constexpr int kLogicalHeight = 480;
constexpr Uint32 kFrameMs = 16;

class SdlPresenter final : public Presenter {
public:
    bool open(std::string& reason) override
    {
        if (!video_) {
            // Ctrl-C stays with the program's own handler, which restores the terminal.
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            const bool chosen = keep_to_real_displays();
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                reason = chosen ? SDL_GetError()
                                : std::string("no display for a window: ") + SDL_GetError();
                return false;
            }
            video_ = true;
        }
        if (window_ == nullptr && !create(reason)) {
            destroy();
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
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        finish_events();
        const bool due = SDL_GetTicks() - last_present_ >= kFrameMs;
        if (force || redraw_ || (framebuffer().dirty && due)) {
            present();
        }
    }

    void wait_event(unsigned ms) override
    {
        if (window_ == nullptr) {
            SDL_Delay(ms);
            return;
        }
        if (framebuffer().dirty || redraw_) {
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
        destroy();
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
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWindowWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) {
            reason = SDL_GetError();
            return false;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) {
            reason = SDL_GetError();
            return false;
        }
        // The logical size keeps 4:3 and letterboxes whatever size the window is given.
        SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
        if (texture_ == nullptr) {
            reason = SDL_GetError();
            return false;
        }
        pixels_.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
        return true;
    }

    void destroy()
    {
        if (texture_ != nullptr) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (renderer_ != nullptr) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        if (window_ != nullptr) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
    }

    void handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            close_requested_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                close_requested_ = true;
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                redraw_ = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN: {
            int character = 0, scancode = 0;
            if (pc_key_from_window(event.key.keysym.sym, event.key.keysym.mod, character,
                                   scancode)) {
                keyboard_push(character, scancode);
            }
            break;
        }
        default:
            break;
        }
    }

    // Closing the window is the Esc key, once however many close events came together.
    void finish_events()
    {
        if (close_requested_) {
            close_requested_ = false;
            keyboard_push(27, 1);
        }
    }

    void present()
    {
        if (renderer_ == nullptr) {
            return;
        }
        Framebuffer& fb = framebuffer();
        std::array<Uint32, 16> argb{};
        for (int i = 0; i < 16; ++i) {
            Rgb c = ega_to_rgb(fb.palette[i]);
            argb[static_cast<size_t>(i)] = 0xFF000000u | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
        }
        Uint32* out = pixels_.data();
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                *out++ = argb[fb.pixels[y][x] & 0x0F];
            }
        }
        fb.dirty = false;
        SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidth * 4);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        redraw_ = false;
        last_present_ = SDL_GetTicks();
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::vector<Uint32> pixels_;
    std::string title_ = "KLARVEN";
    bool video_ = false;
    bool redraw_ = false;
    bool close_requested_ = false;
    Uint32 last_present_ = 0;
};

} // namespace

Presenter* sdl_presenter()
{
    static SdlPresenter instance;
    return &instance;
}

} // namespace klarven
