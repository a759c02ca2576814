// The run's record of what it wrote and told, and its end on Esc.
#include "app/run.h"

#include <algorithm>

#include "app/command_line.h"
#include "app/screens.h"
#include "console/exit.h"
#include "console/messages.h"
#include "console/printable.h"
#include "decode/listing.h"
#include "state/file_usage.h"
#include "state/options.h"

namespace klarven {

// Keeps the run's one shared record and turns what it holds into messages. After a file is drawn,
// tell_file_usage reports its missing icons, then either leaves its notes in the batch report or
// has hint_extended print them at once. An echo-file failure waits in the record until the run
// ends, on Esc through abort_run.
RunOutputs outputs;

void note_echo_failure()
{
    // Once a message is stored, later calls change nothing, so the first failure is the one told.
    if (listing.outfile.failed() && outputs.echo.empty()) {
        outputs.echo = "cannot write echo file " + quote_name(listing.outfile.path()) + ": " +
                       listing.outfile.error();
    }
}

namespace {

// "a", "a and b", "a, b and c".
std::string english_list(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        // With three items, i = 1 adds a comma and i = 2 "and"; with two, i = 1 is already the
        // last.
        text += i == 0 ? "" : i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

}   // namespace

void hint_extended(const std::string& path, const std::vector<std::string>& uses)
{
    if (opt.profile == Profile::Extended) {
        return;
    }
    std::vector<std::string> fresh;
    std::vector<std::string>& hinted = outputs.hinted;
    for (const std::string& what : uses) {
        // Recording at once also drops a repeat within `uses` itself.
        if (std::find(hinted.begin(), hinted.end(), what) == hinted.end()) {
            hinted.push_back(what);
            fresh.push_back(what);
        }
    }
    if (!fresh.empty()) {
        message(printable(path) + " uses the 1.54 edition's " + english_list(fresh) +
                ": add /x to draw it as its artist saw it");
    }
}

void tell_file_usage(const Match& match, BatchReport* report)
{
    for (const FileUsage::Icon& icon : usage.icons) {
        if (!icon.found) {
            message("icon " + quote_name(icon.name) + " not found " +
                    (match.standard_input ? std::string("in the current folder")
                                          : "beside " + printable(match.path())) +
                    (run_args.icon_folders.empty() ? "" : " or in the icon folders"));
        }
    }
    // The notes go over unfiltered: `hinted` is neither consulted nor changed here.
    if (report != nullptr) {
        report->notes = usage.plainly_different;
    } else {
        hint_extended(match.path(), usage.plainly_different);
    }
}

void abort_run()
{
    BAIL_OUT();
    // Checked after the teardown, so a failure first showing there is still reported.
    note_echo_failure();
    if (!outputs.echo.empty()) {
        message(outputs.echo);
    }
    exit_program(27);
}

}   // namespace klarven
