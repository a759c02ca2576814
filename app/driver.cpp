// The program driver: the file loop.
//
// For every file that matches the name argument it opens the input (and with "/of" the echo
// file), lets the run's mode (app/run_mode.h) open the screen the file is shown on, and then
// takes one command per pass, which the mode lists or draws and shows, with the keys and waits
// it has around it. At the end of a file the mode waits for the user or writes the pictures,
// and the file is torn down. A batch of files to convert is shared out among workers.
#include "app/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/export.h"
#include "app/gallery.h"
#include "app/inputs.h"
#include "app/matches.h"
#include "app/run.h"
#include "app/run_mode.h"
#include "app/screens.h"
#include "archive/archive.h"
#include "console/console.h"
#include "console/messages.h"
#include "console/printable.h"
#include "decode/listing.h"
#include "device/presenter.h"
#include "files/folder.h"
#include "files/output_file.h"
#include "play/play.h"
#include "render/render.h"
#include "state/driver_state.h"
#include "state/file_usage.h"
#include "state/options.h"
#include "state/version.h"
#include "stream/command_state.h"
#include "stream/input.h"
#include "stream/reader.h"
#include "stream/sauce.h"
#include "stream/serial_line.h"

namespace klarven {

namespace {

bool same_file(const std::string& a, const std::string& b)
{
    if (a == b) {
        return true;
    }
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Whether `path` is the file `match` reads: the same name or the same file, standard input
// included.
bool is_input(const std::string& path, const Match& match)
{
    if (!match.standard_input) {
        return same_file(path, match.file());
    }
    struct stat in, st;
    return fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode) && stat(path.c_str(), &st) == 0 &&
           in.st_dev == st.st_dev && in.st_ino == st.st_ino;
}

// One pass of the command loop: the mode's steps around the command read, and the serial line
// told how far the file has come. False when it read no command.
bool command_pass(const RunMode& mode)
{
    mode.before();
    const uint64_t start = ripfile.offset();
    if (get_command() == 0) {
        serial_received(ripfile.offset());
        return false;
    }
    // A command is drawn once all its bytes are in; a text run is drawn character by character
    // as they come in.
    if (cmd.COMMAND_TYPE == kTypeText) {
        serial_text_run(start, ripfile.offset());
    } else {
        serial_received(ripfile.offset());
    }
    mode.command();
    serial_received(ripfile.offset());
    mode.after();
    return true;
}

// The /limit of the file being shown, from its first command on: the commands it may run, or
// the time, waits included, until which it may be drawn.
class FileLimit {
public:
    FileLimit()
        : deadline_(run_args.limit_seconds == 0
                        ? Clock::time_point::max()
                        : Clock::now() + std::chrono::seconds(run_args.limit_seconds))
    {}
    // Whether the file must stop before its next command, `commands` having run.
    bool reached(uint64_t commands) const
    {
        if (run_args.limit_commands != 0) {
            return commands >= run_args.limit_commands;
        }
        return run_args.limit_seconds != 0 && Clock::now() >= deadline_;
    }
    // The limit, as a message names it.
    static std::string text()
    {
        const bool by_count = run_args.limit_commands != 0;
        const uint64_t n = by_count ? run_args.limit_commands : run_args.limit_seconds;
        return std::to_string(n) + (by_count ? " command" : " second") + (n == 1 ? "" : "s");
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline_;
};

// The "wrote NAME" lines of a file (none with /q).
void print_written(const std::vector<std::string>& written)
{
    for (const std::string& name : run_args.quiet ? std::vector<std::string>{} : written) {
        stdout_printf("wrote ");
        stdout_write_utf8(printable(name));
        stdout_printf("\n");
    }
}

// One match, from opening it to its teardown: 0, or the exit code when the run must end. The
// pictures written go into `report`; in a batch (`in_batch`) the /x hint goes there as well.
int show_match(const RunMode& mode, const Match& match, BatchReport& report, bool in_batch)
{
    usage.reset();
    drv.match_name = match.name;
    drv.match_dir = match.dir;
    drv.match_size = static_cast<uint32_t>(match.size);
    // What the search found wrong with a member of an archive (or with the archive) is
    // reported in its turn, and every mode goes on with the next match.
    if (!match.problem.empty()) {
        message("cannot read " + quote_name(match.path()) + ": " + match.problem);
        mode.unreadable(match, match.problem);
        outputs.failed = true;
        return 0;
    }
    std::string why;
    if (!open_match_input(match, why)) {
        // A batch goes on with the other files, and so does any run over an archive's
        // members; a run that shows files ends here.
        const bool go_on = !mode.interactive || match.in_archive();
        if (!go_on) {
            ERROR_MESSAGE();
        }
        message("cannot read " + quote_name(match.path()) + ": " + why);
        mode.unreadable(match, why);
        if (go_on) {
            outputs.failed = true;
            return 0;
        }
        return 98;
    }
    if (mode.current != nullptr && mode.current(match, report)) {
        ripfile.close();
        print_written(report.written);
        return 0;
    }
    SauceRecord sauce;
    const bool has_sauce = sauce_cut(ripfile, sauce);
    if (has_sauce) {
        outputs.file.take_sauce(sauce);
    }

    if (opt.OUT_TO_FILE) {
        std::string error;
        if (!listing.outfile.open(outputs.echo_name.c_str(), error)) {
            ripfile.close();
            ERROR_MESSAGE();
            message("cannot create echo file " + quote_name(outputs.echo_name) + ": " + error);
            return 98;
        }
    }
    set_match_icons(match);

    mode.open(match, has_sauce ? &sauce : nullptr);
    const FileLimit limit;
    uint64_t commands = 0;
    bool limited = false;
    while (!ripfile.at_end()) {
        if (limit.reached(commands)) {
            // The file ends here: what was drawn or listed so far is its picture or listing.
            message(quote_name(match.path()) + " stopped at the limit of " + FileLimit::text());
            limited = outputs.limited = true;
            break;
        }
        commands += command_pass(mode) ? 1 : 0;
    }
    // A record that could only be seen at the end of the input (a pipe, a member of an
    // archive) still names the file in the window.
    if (!has_sauce && ripfile.sauce_at_end() != nullptr) {
        outputs.file.take_sauce(*ripfile.sauce_at_end());
        if (Presenter* window = presenter()) {
            window->set_title(window_title(ripfile.sauce_at_end()));
        }
    }
    // An input that could not be read to its end (a member that could not be unpacked, a file
    // that became shorter while it was read) is reported, and gives no picture.
    const std::string read_error = ripfile.read_error();
    if (!read_error.empty()) {
        message("cannot read " + quote_name(match.path()) + ": " + read_error);
        outputs.failed = true;
        outputs.file.problem = read_error;
    }
    FileEnd end{match, read_error.empty(), limited, in_batch, report};
    if (!mode.end(end)) {
        outputs.failed = true;
    }

    opt.SKIP = NO;
    BAIL_OUT();
    note_echo_failure();
    print_written(report.written);
    return 0;
}

Match stdin_match()
{
    Match m;
    m.given = "-";
    m.name = "stdin";
    m.standard_input = true;
    return m;
}

// The matches of one name argument: standard input for "-", else those of the first of its
// candidates that has any.
std::vector<Match> name_matches(const std::string& name)
{
    if (name == "-") {
        return {stdin_match()};
    }
    for (const std::string& candidate : name_candidates(name)) {
        std::vector<Match> matches = find_name(candidate);
        if (!matches.empty()) {
            return matches;
        }
    }
    return {};
}

// What is wrong with a name that matches nothing, as a message: the first of its candidates
// that stands for something other than a file, else that nothing matches.
std::string unmatched_message(const std::string& name)
{
    for (const std::string& candidate : name_candidates(name)) {
        const EntryKind kind = entry_kind(candidate, nullptr, true);
        if (kind == EntryKind::Folder) {
            const std::string folder = candidate.substr(0, candidate.find_last_not_of('/') + 1);
            return quote_name(candidate) + " is a folder (try " + quote_name(folder + "/*.rip") +
                   " or " + quote_name(folder + "/**") + ")";
        }
        if (kind != EntryKind::None) {
            return quote_name(candidate) + " is not a regular file";
        }
    }
    return "no file matches " + quote_name(name);
}

// The matches of the run: those of the name argument, then those of every further name in the
// order given, each file once (the first time a name reaches it). What is wrong with the names
// that match nothing goes into `unmatched`.
std::vector<Match> run_matches(std::vector<std::string>& unmatched)
{
    std::vector<Match> matches;
    std::unordered_set<std::string> seen;
    std::vector<std::string> names{run_args.name};
    names.insert(names.end(), run_args.files.begin(), run_args.files.end());
    for (const std::string& name : names) {
        std::vector<Match> found = name_matches(name);
        if (found.empty()) {
            unmatched.push_back(unmatched_message(name));
        }
        for (Match& m : found) {
            if (seen.insert(m.identity()).second) {
                m.given = name;
                matches.push_back(std::move(m));
            }
        }
    }
    // Without libarchive, files that may be archives were taken for screen files.
    if (const std::string why = archive_library_error(); !why.empty()) {
        unmatched.push_back("archives cannot be read: " + why);
    }
    return matches;
}

// What a run that writes files wrote, left as it was (/update) and skipped.
struct ExportCount {
    size_t written = 0, current = 0, skipped = 0;
};

// Every match converted by the workers of a batch, each from the program's start state: a
// worker converts one file after another, and before each one puts back what the one before
// may have changed: the records of drawing and listing, the options, the driver's record, the
// run's outputs and the console. The device starts afresh when the file opens the graphics
// screen; the run's arguments and its rules for output files hold for the whole run.
int convert_batch(const RunMode& mode, const std::vector<Match>& matches,
                  std::vector<FileOutcome>& outcomes, ExportCount& count)
{
    std::vector<BatchFile> files;
    for (const Match& match : matches) {
        files.push_back({match.path(), match.size, match.archive, match.entry,
                         export_targets(match), files_asked()});
    }
    const int workers = run_args.jobs > 0 ? run_args.jobs : default_workers();
    const Options start_options = opt;
    const DriverState start_driver = drv;
    const RunOutputs start_outputs = outputs;
    BatchSteps steps;
    steps.convert = [&](size_t i, BatchReport& report) {
        reset_file_state();
        opt = start_options;
        drv = start_driver;
        outputs = start_outputs;
        console_restart();
        outputs.file = FileOutcome{};
        show_match(mode, matches[i], report, true);
        report.outcome = outputs.file.encode();
        report.current = size_t(outputs.file.current);
        return !outputs.failed && !outputs.limited;
    };
    steps.note_written = [&](const std::string& name, size_t file) {
        output_note_written(name, export_kind(name));
        note_written_by(name, matches[file].path());
    };
    outcomes.resize(matches.size());
    steps.shown = [&](size_t i, const BatchReport& report) {
        hint_extended(matches[i].path(), report.notes);
        outcomes[i] = FileOutcome::decode(report.outcome);
    };
    steps.progress = !run_args.quiet;
    const BatchResult batch = run_batch(files, workers, steps);
    count.written += batch.written;
    count.current += batch.current;
    count.skipped += batch.skipped;
    if (batch.exit_code != 0) {
        return batch.exit_code;
    }
    return batch.ok ? 0 : 98;
}

// The end of a run that writes files: the gallery's indexes (/html; `folders` the one of each
// match), then one line on standard error that sums up what was written, left as it was
// (/update) and skipped, after a batch or with /update. The run's exit code, from `code`.
int finish_export(const std::vector<Match>& matches, const std::vector<std::string>& folders,
                  const std::vector<FileOutcome>& outcomes, ExportCount count, bool batch, int code)
{
    // Descriptions alone (/json) write no pictures to sum up.
    if (opt.PNG_EXPORT == OFF && opt.GIF_EXPORT == OFF) {
        return code;
    }
    if (run_args.html && outcomes.size() == matches.size()) {
        std::vector<std::string> written;
        int current = 0;
        if (!write_gallery_indexes(run_args.out_dir, matches, folders, outcomes, run_args.update,
                                   written, current) &&
            code == 0) {
            code = 98;
        }
        print_written(written);
        count.written += written.size();
        count.current += size_t(current);
    }
    if (!run_args.quiet && (batch || run_args.update)) {
        const char* unit = run_args.html ? " file" : " picture";
        std::string line = std::to_string(count.written) + unit + (count.written == 1 ? "" : "s") +
                           " written, " + std::to_string(count.skipped) + " skipped";
        if (run_args.update) {
            line += ", " + std::to_string(count.current) + " up to date";
        }
        message(line);
    }
    return code;
}

bool is_help(const char* arg)
{
    return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0 ||
           std::strcmp(arg, "/?") == 0;
}

}   // namespace

void reset_all_state()
{
    reset_file_state();
    opt.reset();
    drv.reset();
    run_args.reset();
    output_reset();
}

int klarven_main(int argc, char** argv)
{
    if (argc < 2) {
        ERROR_MESSAGE();
        return 99;
    }
    // A request for help or the version wherever it stands is all the run does: the first
    // one counts, and the other arguments are not read.
    for (int i = 1; i < argc; ++i) {
        if (is_help(argv[i])) {
            usage_screen(false);
            extended_help();
            cputs("See man klarven for the full manual.\n\r");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            stdout_printf("KLARVEN v%s\n", ver);
            return 0;
        }
    }
    outputs = RunOutputs{};
    forget_pictures_written();
    read_options(argc, argv);
    if (opt.JSON_OUTPUT) {
        // The descriptions take standard output: no listing there, nor into an echo file.
        opt.COMMAND_ONLY = opt.OUT_TO_FILE = opt.EGAVGA_MODE = OFF;
    }
    const RunMode& mode = choose_run_mode();
    // The usage screen goes where a person reads it: never into the pictures, JSON lines or
    // `wrote` lines that standard output carries when no one watches.
    const auto usage_for_errors = [&mode] {
        if (mode.interactive) {
            ERROR_MESSAGE();
        }
    };
    if (run_args.name.empty()) {
        usage_for_errors();
        message("no file name given");
        return 99;
    }
    outputs.echo_name = echo_name(run_args.name);
    set_listing_teardown(BAIL_OUT);
    drv.file = cut_name(run_args.name, ".rip");
    std::vector<std::string> unmatched;
    const std::vector<Match> matches = run_matches(unmatched);
    if (matches.empty()) {
        usage_for_errors();
    }
    // A name that matches nothing is said at once; the others are still shown.
    for (const std::string& why : unmatched) {
        message(why);
    }
    if (matches.empty()) {
        return 98;
    }
    outputs.unmatched = !unmatched.empty();
    set_further_icon_folders(run_args.icon_folders);
    // Nothing the run reads is ever written over: the echo file is refused before anything is
    // touched, and no picture may take an input's place.
    // Standard input counts as well when it is a file (`klarven - /of < stdin.txt`).
    for (const Match& match : matches) {
        if (opt.OUT_TO_FILE && is_input(outputs.echo_name, match)) {
            ERROR_MESSAGE();
            message(quote_name(outputs.echo_name) +
                    " is an input file, not writing the echo file over it");
            return 98;
        }
        if (match.standard_input) {
            output_protect_fd(STDIN_FILENO);
        } else {
            output_protect(match.file());
        }
    }
    if (run_args.html && !opt.COMMAND_ONLY) {
        const char* refusal =
            !opt.exporting()           ? "/html needs /png or /gif"
            : run_args.out_dir.empty() ? "/html needs /out DIR, the gallery's folder"
            : run_args.out_to_stdout() ? "/html writes a gallery into a folder, not to /out -"
                                       : nullptr;
        if (refusal != nullptr) {
            message(refusal);
            return 98;
        }
    }
    if (const int code = mode.start(matches); code != 0) {
        return code;
    }
    // The folder of each match's pictures, for the gallery's plan and, at the end, its indexes.
    std::vector<std::string> folders;
    if (!mode.interactive && run_args.html) {
        for (const Match& match : matches) {
            folders.push_back(gallery_folder(match));
        }
        plan_gallery(matches, folders);
    }
    std::vector<FileOutcome> outcomes;
    ExportCount count;
    int code = 0;
    const bool batch = !mode.interactive && matches.size() > 1;
    if (batch) {
        code = convert_batch(mode, matches, outcomes, count);
        code = code == 0 && outputs.unmatched ? 98 : code;
    } else {
        for (const Match& match : matches) {
            BatchReport report;
            outputs.file = FileOutcome{};
            code = show_match(mode, match, report, false);
            if (code != 0) {
                return code;
            }
            outcomes.push_back(outputs.file);
            const size_t stand = report.written.size() + size_t(outputs.file.current);
            count.written += report.written.size();
            count.current += size_t(outputs.file.current);
            count.skipped +=
                match.problem.empty() && files_asked() > stand ? files_asked() - stand : 0;
        }
        if (!outputs.echo.empty()) {
            message(outputs.echo);
            return 98;
        }
        code = outputs.failed || outputs.limited || outputs.unmatched ? 98 : 0;
    }
    return mode.interactive ? code : finish_export(matches, folders, outcomes, count, batch, code);
}

}   // namespace klarven
