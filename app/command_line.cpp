// The command line.
//
// The first argument is always the name or pattern. From the second on, every argument is
// looked up in the option table; one that is no option but names an existing file (the shell
// expanded an unquoted pattern) is a match of its own; "-" is standard input; anything else is
// ignored, with a warning when it looks like an option.
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "console/messages.h"
#include "device/picture.h"
#include "files/output_file.h"
#include "state/options.h"
#include "stream/meganum.h"
#include "stream/serial_line.h"

namespace klarven {

RunArguments run_args;

namespace {

constexpr long kMaxJobs = 256;
constexpr long kMaxLimit = 1'000'000'000;

// The whole number `value` of `option` when it lies from `low` to `high`; otherwise the option
// is reported and ignored.
bool number_in(const char* option, const char* value, long low, long high, long& number)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (errno == 0 && end != value && *end == '\0' && n >= low && n <= high) {
        number = n;
        return true;
    }
    message("option '" + std::string(option) + "' takes a number from " + std::to_string(low) +
            " to " + std::to_string(high) + ", not " + quote_name(value) + "; ignored");
    return false;
}

// "/limit N" or "/limit Nc".
void read_limit(const char* value)
{
    std::string number = value;
    const bool commands = !number.empty() && (number.back() == 'c' || number.back() == 'C');
    if (commands) {
        number.pop_back();
    }
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(number.c_str(), &end, 10);
    if (errno != 0 || number.empty() || *end != '\0' || n < 1 || n > kMaxLimit) {
        message("option '/limit' takes a number of seconds from 1 to " + std::to_string(kMaxLimit) +
                ", or of commands with a c (/limit 5000c), not " + quote_name(value) + "; ignored");
        return;
    }
    run_args.limit_seconds = commands ? 0 : static_cast<uint64_t>(n);
    run_args.limit_commands = commands ? static_cast<uint64_t>(n) : 0;
}

const OptionSpec kOptions[] = {
    {"/d", OptionSpec::Value::Peek,
     [](const char* value) {
         opt.DELAY_MODE = ON;
         opt.DELAY = static_cast<uint16_t>(decimal16(value));
     }},
    {"/s", OptionSpec::Value::None, [](const char*) { opt.STEP_MODE = ON; }},
    {"/c", OptionSpec::Value::None, [](const char*) { opt.DISPLAY_COMMAND = ON; }},
    {"/o", OptionSpec::Value::None, [](const char*) { opt.COMMAND_ONLY = ON; }},
    {"/EGA", OptionSpec::Value::None, [](const char*) { opt.EGAVGA_MODE = ON; }},
    {"/of", OptionSpec::Value::None,
     [](const char*) {
         opt.COMMAND_ONLY = ON;
         opt.OUT_TO_FILE = ON;
     }},
    {"/png", OptionSpec::Value::None, [](const char*) { opt.PNG_EXPORT = ON; }},
    {"/gif", OptionSpec::Value::None, [](const char*) { opt.GIF_EXPORT = ON; }},
    {"/loop", OptionSpec::Value::None, [](const char*) { opt.GIF_LOOP = ON; }},
    {"/aspect", OptionSpec::Value::None, [](const char*) { opt.ASPECT = ON; }},
    {"/scale", OptionSpec::Value::Takes,
     [](const char* value) {
         long scale = 0;
         if (number_in("/scale", value, 1, kMaxScale, scale)) {
             opt.SCALE = static_cast<int16_t>(scale);
         }
     }},
    {"/b", OptionSpec::Value::Takes,
     [](const char* value) {
         long bps = 0;
         if (number_in("/b", value, kMinLineSpeed, kMaxLineSpeed, bps)) {
             opt.LINE_SPEED = static_cast<uint32_t>(bps);
         }
     }},
    {"/x", OptionSpec::Value::None, [](const char*) { opt.profile = Profile::Extended; }},
    {"/out", OptionSpec::Value::Takes, [](const char* value) { run_args.out_dir = value; }},
    {"/force", OptionSpec::Value::None, [](const char*) { output_force(true); }},
    {"/limit", OptionSpec::Value::Takes, read_limit},
    {"/j", OptionSpec::Value::Takes,
     [](const char* value) {
         long jobs = 0;
         if (number_in("/j", value, 1, kMaxJobs, jobs)) {
             run_args.jobs = static_cast<int>(jobs);
         }
     }},
};

const OptionSpec* find_option(const char* arg)
{
    for (const OptionSpec& option : kOptions) {
        if (strcasecmp(arg, option.name) == 0) {
            return &option;
        }
    }
    return nullptr;
}

bool names_a_file(const char* arg)
{
    struct stat st;
    return std::string(arg) == "-" || (stat(arg, &st) == 0 && S_ISREG(st.st_mode));
}

bool looks_like_option(const std::string& arg)
{
    return arg.size() > 1 && (arg[0] == '/' || arg.compare(0, 2, "--") == 0);
}

// The last component of `name` starts here.
size_t last_component(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}   // namespace

namespace {

// Reads the options among `words`. On the command line a word that is no option but names an
// existing file is a match of its own; in the environment it is passed over.
void read_words(const std::vector<const char*>& words, bool from_command_line)
{
    bool is_value = false;   // this word is the value of the option before it
    for (size_t i = 0; i < words.size(); ++i) {
        const char* arg = words[i];
        const bool a_value = is_value;
        is_value = false;
        const OptionSpec* option = find_option(arg);
        if (option == nullptr) {
            if (a_value) {
                continue;
            }
            if (from_command_line && names_a_file(arg)) {
                run_args.files.push_back(arg);
            } else if (looks_like_option(arg)) {
                message("unknown option " + quote_name(arg) + " ignored");
            }
            continue;
        }
        const char* next = i + 1 < words.size() ? words[i + 1] : nullptr;
        switch (option->value) {
        case OptionSpec::Value::None: option->apply(nullptr); break;
        case OptionSpec::Value::Peek:
            // With nothing after it the value is "" (a delay of 0).
            option->apply(next != nullptr ? next : "");
            is_value = next != nullptr;
            break;
        case OptionSpec::Value::Takes:
            if (next == nullptr) {
                message("option " + quote_name(arg) + " needs a value; ignored");
                break;
            }
            option->apply(next);
            ++i;
            break;
        }
    }
}

// The words of KLARVEN_OPTIONS, split at blanks.
std::vector<std::string> environment_words()
{
    std::vector<std::string> words;
    const char* text = std::getenv("KLARVEN_OPTIONS");
    for (const char* at = text != nullptr ? text : ""; *at != '\0';) {
        at += std::strspn(at, " \t\n");
        const size_t length = std::strcspn(at, " \t\n");
        if (length > 0) {
            words.emplace_back(at, length);
        }
        at += length;
    }
    return words;
}

}   // namespace

void read_options(int argc, char** argv)
{
    const std::vector<std::string> environment = environment_words();
    std::vector<const char*> words;
    for (const std::string& word : environment) {
        words.push_back(word.c_str());
    }
    read_words(words, false);
    words.assign(argv + std::min(argc, 2), argv + argc);
    read_words(words, true);
}

std::vector<std::string> name_candidates(const std::string& name)
{
    const size_t base = last_component(name);
    const std::string last = name.substr(base);
    // "art/**" is every file of the tree, screen files first as for "art/*".
    if (last == "**") {
        return {name + "/*.rip", name + "/*"};
    }
    if (last.find('.') == std::string::npos) {
        return {name + ".rip", name};
    }
    if (last.back() == '.' && last.find_first_not_of('.') != std::string::npos) {
        return {name, name.substr(0, name.size() - 1)};
    }
    return {name};
}

std::string complete_name(const std::string& name)
{
    return name_candidates(name).front();
}

// The rule works on the last component of the path only: a directory part such as "./" or
// "../art/" must neither be cut nor count as the name's '.', or `klarven ../art/city.rip /of`
// would write its listing over a file called "../art/city".
std::string cut_name(const std::string& name, const char* extension)
{
    const size_t base = last_component(name);
    size_t start = base;
    while (start < name.size() && name[start] == '.') {
        ++start;
    }
    std::string cut = name.substr(0, name.find('.', start));
    if (cut.find('.', base) == std::string::npos) {
        cut += extension;
    }
    return cut;
}

std::string echo_name(const std::string& name)
{
    return name == "-" ? "stdin.txt" : cut_name(name, ".txt");
}

std::string picture_name(const std::string& dir, const std::string& name,
                         const std::string& out_dir, const char* extension)
{
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (out_dir.empty()) {
        return dir + base + extension;
    }
    return out_dir + (out_dir.back() == '/' ? "" : "/") + base + extension;
}

std::string png_name(const std::string& dir, const std::string& name)
{
    return picture_name(dir, name, "", ".png");
}

}   // namespace klarven
