// The command line.
//
// Every argument is an option, the value of the option before it, or a name: a file name or a
// pattern of files. The first name is the name argument, from which the echo file and the
// listing's heading are named; each further one is matched like it, its matches shown after
// those of the names before it. The first argument is the name unless it is an option that
// names no file and a later argument is a name (options before the name). An argument that
// starts with '/' or '-' and is no option is a name only when it names or matches files;
// otherwise it is reported and ignored, with a hint when it spells an option with '-'.
#include "app/command_line.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "app/matches.h"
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
    {"/json", OptionSpec::Value::None, [](const char*) { opt.JSON_OUTPUT = ON; }},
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
    {"/icons", OptionSpec::Value::Takes,
     [](const char* value) { run_args.icon_folders.emplace_back(value); }},
    {"/q", OptionSpec::Value::None, [](const char*) { run_args.quiet = true; }},
    {"/html", OptionSpec::Value::None, [](const char*) { run_args.html = true; }},
    {"/update", OptionSpec::Value::None, [](const char*) { run_args.update = true; }},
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

// Whether `arg` names or matches files as a name argument would: "-", or a match of one of its
// candidates.
bool matches_files(const std::string& arg)
{
    if (arg == "-") {
        return true;
    }
    for (const std::string& name : name_candidates(arg)) {
        if (!find_name(name).empty()) {
            return true;
        }
    }
    return false;
}

// "-png" and "--png" spell "/png": the option, or nullptr.
const OptionSpec* spelt_with_dashes(const std::string& arg)
{
    if (arg.size() < 2 || arg[0] != '-') {
        return nullptr;
    }
    const std::string slashed = "/" + arg.substr(arg.find_first_not_of('-'));
    return arg.find_first_not_of('-') == std::string::npos ? nullptr : find_option(slashed.c_str());
}

// The last component of `name` starts here.
size_t last_component(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// What one word of the command line or of KLARVEN_OPTIONS is.
struct Word {
    enum class Kind {
        Option,       // `option`, with its `value` (nullptr for none)
        Value,        // only the value of the option before it
        Name,         // a name or pattern of files
        NeedsValue,   // an option whose value is missing
        Dashed,       // an option spelt with '-' instead of '/': `option` is the one meant
        Unknown,      // no option and no file
    };
    Kind kind;
    const char* text;
    const OptionSpec* option = nullptr;
    const char* value = nullptr;
};

// The words from `words[first]` on. An option's value is the word after it; with "/d" that
// word is read as an option too. A word that starts with '/' is an option when it is one, else
// a name when it names or matches files; so is one that starts with '-' ("-" is standard
// input), unless it spells an option. In the environment (`names` false) only options count.
std::vector<Word> classify(const std::vector<const char*>& words, size_t first, bool names)
{
    std::vector<Word> out;
    bool is_value = false;   // this word is the value of the option before it
    for (size_t i = first; i < words.size(); ++i) {
        const char* arg = words[i];
        const bool a_value = is_value;
        is_value = false;
        const OptionSpec* option = find_option(arg);
        if (option == nullptr) {
            const std::string text = arg;
            const bool option_like = text.size() > 1 && (text[0] == '/' || text[0] == '-');
            if (a_value) {
                out.push_back({Word::Kind::Value, arg});
            } else if (const OptionSpec* meant = spelt_with_dashes(text)) {
                out.push_back({Word::Kind::Dashed, arg, meant});
            } else if (names && (!option_like || matches_files(text))) {
                out.push_back({Word::Kind::Name, arg});
            } else {
                out.push_back({Word::Kind::Unknown, arg});
            }
            continue;
        }
        const char* next = i + 1 < words.size() ? words[i + 1] : nullptr;
        switch (option->value) {
        case OptionSpec::Value::None: out.push_back({Word::Kind::Option, arg, option}); break;
        case OptionSpec::Value::Peek:
            // With nothing after it the value is "" (a delay of 0).
            out.push_back({Word::Kind::Option, arg, option, next != nullptr ? next : ""});
            is_value = next != nullptr;
            break;
        case OptionSpec::Value::Takes:
            if (next == nullptr) {
                out.push_back({Word::Kind::NeedsValue, arg, option});
                break;
            }
            out.push_back({Word::Kind::Option, arg, option, next});
            ++i;
            break;
        }
    }
    return out;
}

bool has_name(const std::vector<Word>& words)
{
    return std::any_of(words.begin(), words.end(),
                       [](const Word& w) { return w.kind == Word::Kind::Name; });
}

// Applies the options among `words`, reports what is wrong with the others, and takes the names
// into run_args. `where` is said after an unknown word (" in KLARVEN_OPTIONS").
void apply(const std::vector<Word>& words, const char* where, bool& named)
{
    for (const Word& w : words) {
        switch (w.kind) {
        case Word::Kind::Option: w.option->apply(w.value); break;
        case Word::Kind::Value: break;
        case Word::Kind::Name:
            if (!named) {
                run_args.name = w.text;
                named = true;
            } else {
                run_args.files.push_back(w.text);
            }
            break;
        case Word::Kind::NeedsValue:
            message("option " + quote_name(w.text) + " needs a value; ignored");
            break;
        case Word::Kind::Dashed: {
            std::string meant = w.option->name;
            std::transform(meant.begin(), meant.end(), meant.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            message("unknown option " + quote_name(w.text) + where +
                    " ignored (options start with /: " + meant + ")");
            break;
        }
        case Word::Kind::Unknown:
            message("unknown option " + quote_name(w.text) + where + " ignored");
            break;
        }
    }
}

}   // namespace

bool split_words(const char* text, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool in_word = false;
    for (const char* at = text; *at != '\0'; ++at) {
        const char c = *at;
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
            continue;
        }
        in_word = true;
        if (c == '\\') {
            // A backslash keeps the next character as it is; one at the very end is dropped,
            // and one before a line end joins the lines, as in a shell.
            if (at[1] != '\0' && at[1] != '\n') {
                word += *++at;
            } else if (at[1] == '\n') {
                ++at;
            }
        } else if (c == '\'') {
            const char* close = std::strchr(at + 1, '\'');
            if (close == nullptr) {
                return false;
            }
            word.append(at + 1, close);
            at = close;
        } else if (c == '"') {
            for (++at;; ++at) {
                if (*at == '\0') {
                    return false;
                }
                if (*at == '"') {
                    break;
                }
                // Inside double quotes a backslash quotes only these.
                if (*at == '\\' && at[1] != '\0' && std::strchr("\"\\$`\n", at[1]) != nullptr) {
                    if (*++at == '\n') {
                        continue;
                    }
                }
                word += *at;
            }
        } else {
            word += c;
        }
    }
    if (in_word) {
        words.push_back(word);
    }
    return true;
}

void read_options(int argc, char** argv)
{
    std::vector<std::string> environment;
    if (const char* text = std::getenv("KLARVEN_OPTIONS");
        text != nullptr && !split_words(text, environment)) {
        message("KLARVEN_OPTIONS holds a quote that is not closed; its options are ignored");
        environment.clear();
    }
    std::vector<const char*> words;
    for (const std::string& word : environment) {
        words.push_back(word.c_str());
    }
    bool named = false;
    apply(classify(words, 0, false), " in KLARVEN_OPTIONS", named);

    // The first argument is the name, unless it is an option that names no file and a later
    // argument is a name: then the options come before the name.
    words.assign(argv + std::min(argc, 1), argv + argc);
    if (words.empty()) {
        return;
    }
    std::vector<Word> classified;
    if ((find_option(words[0]) != nullptr || spelt_with_dashes(words[0]) != nullptr) &&
        !matches_files(words[0])) {
        classified = classify(words, 0, true);
    }
    if (!has_name(classified)) {
        classified = classify(words, 1, true);
        classified.insert(classified.begin(), Word{Word::Kind::Name, words[0]});
    }
    apply(classified, "", named);

    if (const char* folders = std::getenv("KLARVEN_ICONS")) {
        for (const char* at = folders; *at != '\0';) {
            const size_t length = std::strcspn(at, ":");
            if (length > 0) {
                run_args.icon_folders.emplace_back(at, length);
            }
            at += length + (at[length] == ':' ? 1 : 0);
        }
    }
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
