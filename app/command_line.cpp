// The command line.
//
// Every argument is an option, the value of the option before it, or a name: a file name or a
// pattern of files. The first name is the name argument, from which the echo file and the
// listing's heading are named; each further one is matched like it, its matches shown after
// those of the names before it. An option takes the word after it as its value only when that
// word can be one (a number, or for a folder any word but an option), so a value that is
// missing never swallows a name or the next option. An argument that starts with '/' or '-'
// and is no option is a name only when it names or matches files; otherwise it is reported and
// ignored, with a hint when it spells an option with '-'. Options the run makes nothing of
// (/loop without /gif) are reported and ignored.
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
#include "files/folder.h"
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

using Value = OptionSpec::Value;
using Needs = OptionSpec::Needs;

const OptionSpec kOptions[] = {
    {"/d", Value::Number, true, Needs::Anything,
     [](const char* value) {
         opt.DELAY_MODE = ON;
         opt.DELAY = static_cast<uint16_t>(decimal16(value));
     }},
    {"/s", Value::None, false, Needs::Anything, [](const char*) { opt.STEP_MODE = ON; }},
    {"/c", Value::None, false, Needs::Anything, [](const char*) { opt.DISPLAY_COMMAND = ON; }},
    {"/o", Value::None, false, Needs::Anything, [](const char*) { opt.COMMAND_ONLY = ON; }},
    {"/EGA", Value::None, false, Needs::Listing, [](const char*) { opt.EGAVGA_MODE = ON; }},
    {"/of", Value::None, false, Needs::Anything,
     [](const char*) {
         opt.COMMAND_ONLY = ON;
         opt.OUT_TO_FILE = ON;
     }},
    {"/png", Value::None, false, Needs::Anything, [](const char*) { opt.PNG_EXPORT = ON; }},
    {"/gif", Value::None, false, Needs::Anything, [](const char*) { opt.GIF_EXPORT = ON; }},
    {"/json", Value::None, false, Needs::Anything, [](const char*) { opt.JSON_OUTPUT = ON; }},
    {"/loop", Value::None, false, Needs::Gif, [](const char*) { opt.GIF_LOOP = ON; }},
    {"/aspect", Value::None, false, Needs::Pictures, [](const char*) { opt.ASPECT = ON; }},
    {"/scale", Value::Number, false, Needs::Pictures,
     [](const char* value) {
         long scale = 0;
         if (number_in("/scale", value, 1, kMaxScale, scale)) {
             opt.SCALE = static_cast<int16_t>(scale);
         }
     }},
    {"/b", Value::Number, false, Needs::Anything,
     [](const char* value) {
         long bps = 0;
         if (number_in("/b", value, kMinLineSpeed, kMaxLineSpeed, bps)) {
             opt.LINE_SPEED = static_cast<uint32_t>(bps);
         }
     }},
    {"/x", Value::None, false, Needs::Anything,
     [](const char*) { opt.profile = Profile::Extended; }},
    {"/out", Value::Folder, false, Needs::Pictures,
     [](const char* value) { run_args.out_dir = value; }},
    {"/force", Value::None, false, Needs::Pictures, [](const char*) { output_force(true); }},
    {"/limit", Value::Limit, false, Needs::Anything, read_limit},
    {"/icons", Value::Folder, false, Needs::Anything,
     [](const char* value) { run_args.icon_folders.emplace_back(value); }},
    {"/q", Value::None, false, Needs::Output, [](const char*) { run_args.quiet = true; }},
    {"/html", Value::None, false, Needs::NoListing, [](const char*) { run_args.html = true; }},
    {"/update", Value::None, false, Needs::Pictures, [](const char*) { run_args.update = true; }},
    {"/j", Value::Number, false, Needs::Output,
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

// The option's name as the usage screen writes it ("/ega").
std::string shown_name(const OptionSpec& option)
{
    std::string name = option.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// A number as a value is written: a sign, digits, and a fraction ("-1", "2.5"), so that what is
// meant as a number is taken, and reported when it does not fit; with `count_suffix` a c may
// end it ("5000c"). A name such as 184.RIP is none.
bool is_number(const char* word, bool count_suffix)
{
    const char* at = word + (*word == '+' || *word == '-' ? 1 : 0);
    if (!std::isdigit(static_cast<unsigned char>(*at))) {
        return false;
    }
    while (std::isdigit(static_cast<unsigned char>(*at)) ||
           (*at == '.' && std::isdigit(static_cast<unsigned char>(at[1])))) {
        ++at;
    }
    return *at == '\0' || (count_suffix && (*at == 'c' || *at == 'C') && at[1] == '\0');
}

// Whether `word` can be the value of `option`.
bool is_value_of(const OptionSpec& option, const char* word)
{
    switch (option.value) {
    case Value::None: return false;
    case Value::Number: return is_number(word, false);
    case Value::Limit: return is_number(word, true);
    case Value::Folder: return find_option(word) == nullptr;
    }
    return false;
}

// What an option misses when no word after it is its value.
const char* missing_value(const OptionSpec& option)
{
    return option.value == Value::Folder ? "a folder" : "a number";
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

// Whether `arg` looks like an option: a word after a '/' or '-' (not "-" alone). One with a
// second '/' is a path ("/srv/art/x.rip"), as no option holds one.
bool option_like(const std::string& arg)
{
    return arg.size() > 1 && (arg[0] == '/' || arg[0] == '-') &&
           arg.find('/', 1) == std::string::npos;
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

// The words, in turn. An option's value is the word after it when that word can be one
// (is_value_of); otherwise the word is read for what it is. A word that looks like an option
// is one when it is one, else a name when it names or matches files, unless it spells an
// option with '-'. The first word of the command line (`names` true) is the name when it
// names or matches files, whatever it looks like, as the name always came first. In the
// environment (`names` false) only options count.
std::vector<Word> classify(const std::vector<const char*>& words, bool names)
{
    std::vector<Word> out;
    for (size_t i = 0; i < words.size(); ++i) {
        const char* arg = words[i];
        const OptionSpec* option = find_option(arg);
        const std::string text = arg;
        if (names && i == 0 && option_like(text) && matches_files(text)) {
            out.push_back({Word::Kind::Name, arg});
            continue;
        }
        if (option == nullptr) {
            if (const OptionSpec* meant = spelt_with_dashes(text)) {
                out.push_back({Word::Kind::Dashed, arg, meant});
            } else if (names && (!option_like(text) || matches_files(text))) {
                out.push_back({Word::Kind::Name, arg});
            } else {
                out.push_back({Word::Kind::Unknown, arg});
            }
            continue;
        }
        if (option->value == Value::None) {
            out.push_back({Word::Kind::Option, arg, option});
        } else if (i + 1 < words.size() && is_value_of(*option, words[i + 1])) {
            out.push_back({Word::Kind::Option, arg, option, words[++i]});
        } else if (option->optional) {
            out.push_back({Word::Kind::Option, arg, option, ""});
        } else {
            out.push_back({Word::Kind::NeedsValue, arg, option});
        }
    }
    return out;
}

// Applies the options among `words` that need nothing of the run, reports what is wrong with
// the other words, and takes the names into run_args. `where` is said after an unknown word
// (" in KLARVEN_OPTIONS").
void apply(const std::vector<Word>& words, const char* where, bool& named)
{
    for (const Word& w : words) {
        switch (w.kind) {
        case Word::Kind::Option:
            if (w.option->needs == Needs::Anything) {
                w.option->apply(w.value);
            }
            break;
        case Word::Kind::Name:
            if (!named) {
                run_args.name = w.text;
                named = true;
            } else {
                run_args.files.push_back(w.text);
            }
            break;
        case Word::Kind::NeedsValue:
            message("option " + quote_name(w.text) + where + " needs " + missing_value(*w.option) +
                    "; ignored");
            break;
        case Word::Kind::Dashed:
            message("unknown option " + quote_name(w.text) + where +
                    " ignored (options start with /: " + shown_name(*w.option) + ")");
            break;
        case Word::Kind::Unknown:
            message("unknown option " + quote_name(w.text) + where + " ignored");
            break;
        }
    }
}

// What the run makes, by the options applied so far: /json's descriptions (the listing gives
// way to them), else the listing of /o or /of, else the pictures of /png and /gif, else the
// window.
struct RunMakes {
    bool listing, json, pictures, gif;
};

RunMakes run_makes(bool listing_wins)
{
    const bool listing = listing_wins && opt.COMMAND_ONLY != OFF && opt.JSON_OUTPUT == OFF;
    const bool pictures = (opt.PNG_EXPORT != OFF || opt.GIF_EXPORT != OFF) && !listing;
    return {listing, opt.JSON_OUTPUT != OFF, pictures, pictures && opt.GIF_EXPORT != OFF};
}

bool makes(Needs needs, const RunMakes& run)
{
    switch (needs) {
    case Needs::Anything: return true;
    case Needs::Gif: return run.gif;
    case Needs::Pictures: return run.pictures;
    case Needs::Output: return run.pictures || run.json;
    case Needs::Listing: return run.listing;
    case Needs::NoListing: return !run.listing;
    }
    return true;
}

// Why an option that needs `needs` does nothing in this run: "applies only with /gif", and what
// took its place when it would apply without that ("..., not with /o or /of").
std::string needs_text(Needs needs)
{
    const char* with = needs == Needs::Gif       ? "with /gif"
                       : needs == Needs::Output  ? "with /png, /gif or /json"
                       : needs == Needs::Listing ? "with /o or /of"
                                                 : "with /png or /gif";
    std::string text = std::string("applies only ") + with;
    if (needs == Needs::Listing && opt.COMMAND_ONLY != OFF && opt.JSON_OUTPUT != OFF) {
        text += ", not with /json";
    } else if (needs != Needs::Listing && makes(needs, run_makes(false))) {
        text += ", not with /o or /of";
    }
    return text;
}

// Applies the options among `words` that need something of the run, when it makes that; each
// other one is reported once (when `report`) and ignored.
void apply_needing(const std::vector<Word>& words, bool report)
{
    const RunMakes run = run_makes(true);
    std::vector<const OptionSpec*> reported;
    for (const Word& w : words) {
        if (w.kind != Word::Kind::Option || w.option->needs == Needs::Anything) {
            continue;
        }
        if (makes(w.option->needs, run)) {
            w.option->apply(w.value);
        } else if (report &&
                   std::find(reported.begin(), reported.end(), w.option) == reported.end()) {
            reported.push_back(w.option);
            message(shown_name(*w.option) + " " + needs_text(w.option->needs) + ": ignored");
        }
    }
}

// The folders of /icons and KLARVEN_ICONS (from `from_environment` on) that are folders; each
// other one is reported, once, and left out.
void keep_icon_folders(size_t from_environment)
{
    std::vector<std::string> kept, dropped;
    for (size_t i = 0; i < run_args.icon_folders.size(); ++i) {
        const std::string& folder = run_args.icon_folders[i];
        const EntryKind kind = entry_kind(folder, nullptr, true);
        if (kind == EntryKind::Folder) {
            kept.push_back(folder);
            continue;
        }
        if (std::find(dropped.begin(), dropped.end(), folder) != dropped.end()) {
            continue;
        }
        dropped.push_back(folder);
        message("icon folder " + quote_name(folder) +
                (i < from_environment ? " (/icons) " : " (KLARVEN_ICONS) ") +
                (kind == EntryKind::None ? "not found" : "is not a folder") + "; ignored");
    }
    run_args.icon_folders = std::move(kept);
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
    const std::vector<Word> from_environment = classify(words, false);
    words.assign(argv + std::min(argc, 1), argv + argc);
    const std::vector<Word> from_line = classify(words, true);

    // First what decides the run's mode, then what depends on it.
    bool named = false;
    apply(from_environment, " in KLARVEN_OPTIONS", named);
    apply(from_line, "", named);
    apply_needing(from_environment, false);
    apply_needing(from_line, true);

    const size_t given = run_args.icon_folders.size();
    if (const char* folders = std::getenv("KLARVEN_ICONS")) {
        for (const char* at = folders; *at != '\0';) {
            const size_t length = std::strcspn(at, ":");
            if (length > 0) {
                run_args.icon_folders.emplace_back(at, length);
            }
            at += length + (at[length] == ':' ? 1 : 0);
        }
    }
    keep_icon_folders(given);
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

std::string picture_name(const std::string& dir, const std::string& name, const char* extension)
{
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return dir + base + extension;
}

std::string png_name(const std::string& dir, const std::string& name)
{
    return picture_name(dir, name, ".png");
}

}   // namespace klarven
