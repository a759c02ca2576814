// The window presenter as the program sees it: a stand-in that loads the window module the
// first time the window is opened and passes every call on to the module's presenter.
//
// The module is looked for next to the executable (the build tree) and then where it is
// installed, at a path relative to the executable's folder, so an installed tree can be moved
// as a whole.
#include "window/window.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "console/keyboard.h"
#include "device/graphics.h"
#include "window/private/sdl_keys.h"
#include "window/private/window_host.h"

namespace klarven {

namespace {

// The folder of the running executable, or "" when it cannot be told.
std::string executable_dir()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "";
    }
    const std::string exe(path, size_t(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

void key_pressed(int32_t keycode, uint16_t modifiers)
{
    int character = 0, scancode = 0;
    if (pc_key_from_window(keycode, modifiers, character, scancode)) {
        keyboard_push(character, scancode);
    }
}

const WindowHost kHost = {kWindowHostVersion, framebuffer, ega_to_rgb, key_pressed, keyboard_push};

class ModulePresenter final : public Presenter {
public:
    bool open(std::string& reason) override
    {
        if (window_ == nullptr && !load(reason)) {
            return false;
        }
        window_->set_title(title_);
        return window_->open(reason);
    }

    void close() override
    {
        if (window_ != nullptr) {
            window_->close();
        }
    }

    void pump(bool force) override
    {
        if (window_ != nullptr) {
            window_->pump(force);
        }
    }

    void wait_event(unsigned ms) override
    {
        if (window_ != nullptr) {
            window_->wait_event(ms);
        }
    }

    void set_title(const std::string& title) override
    {
        title_ = title;
        if (window_ != nullptr) {
            window_->set_title(title);
        }
    }

    void shutdown() override
    {
        if (window_ != nullptr) {
            window_->shutdown();
        }
    }

private:
    bool load(std::string& reason)
    {
        const std::string dir = executable_dir();
        const std::string installed = dir + KLARVEN_MODULE_RELDIR "/";
        for (const std::string& place : {dir + kWindowModuleName, installed + kWindowModuleName}) {
            void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr) {
                // A module that is there but cannot be loaded (SDL missing, say) tells why; a
                // missing one is reported with the places looked in.
                if (access(place.c_str(), F_OK) == 0) {
                    reason = std::string("cannot load the window module: ") + dlerror();
                    return false;
                }
                continue;
            }
            auto entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
            window_ = entry != nullptr ? entry(&kHost) : nullptr;
            if (window_ == nullptr) {
                reason = place + " is a window module of another build";
                dlclose(module);
                return false;
            }
            return true;
        }
        reason = std::string("the window module ") + kWindowModuleName + " is not in " + dir +
                 " nor in " + std::filesystem::path(installed).lexically_normal().string();
        return false;
    }

    Presenter* window_ = nullptr;
    std::string title_ = "KLARVEN";
};

}   // namespace

Presenter* window_presenter()
{
    static ModulePresenter instance;
    return &instance;
}

}   // namespace klarven
