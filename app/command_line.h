// The command line: the one table of options, the name argument and its completion, the
// further file arguments, and the names the outputs get.
#pragma once

#include <string>
#include <vector>

namespace klarven {

// One option. Options are compared without regard to case. To add one, add a row to kOptions
// in command_line.cpp; nothing else reads the arguments.
struct OptionSpec {
    // What the word after the option must be to be its value. A word that is not is left for
    // what it is (a name, another option), and the option is without its value.
    enum class Value {
        None,     // no value
        Number,   // a number ("/scale 2", "/d -1"); a word like BEAR.RIP is not one
        Limit,    // a number, or a number and a c ("/limit 5000c")
        Folder,   // any word but an option of the table ("/out DIR", "/out -")
    };
    // What the run must make for the option to do anything. Given on the command line to a run
    // that makes nothing of it, the option is reported and ignored; from KLARVEN_OPTIONS, which
    // holds options for every run, it is ignored without a word.
    enum class Needs {
        Anything,
        Gif,         // /gif's animation
        Pictures,    // pictures: /png or /gif, and no listing
        Output,      // pictures, or /json's descriptions
        Listing,     // the listing of /o or /of (which gives way to /json)
        NoListing,   // anything but a listing (/html: the run refuses it without pictures)
    };
    const char* name;
    Value value;
    bool optional;   // without its value it still applies, with "" ("/d" alone waits 0);
                     // otherwise it is reported and ignored
    Needs needs;
    void (*apply)(const char* value);   // value is nullptr for Value::None
};

// What the command line asks for besides the flags in `opt`.
struct RunArguments {
    std::string name;                 // the first name: the first argument, or the first name
                                      // after the options that come before it
    std::vector<std::string> files;   // the further names and patterns, in the order given
    std::string out_dir;              // "/out DIR": the folder pictures are written into
                                      // ("-": standard output)
    std::vector<std::string> icon_folders;   // "/icons DIR"s, then those of KLARVEN_ICONS
    int jobs = 0;         // "/j N": files of a batch converted at once; 0: one per core
    bool quiet = false;   // "/q": no `wrote` lines, no summary, no progress line
    // "/limit N": a file stops after N seconds of drawing; "/limit Nc": after N commands. 0
    // for no limit; the later /limit holds.
    uint64_t limit_seconds = 0;
    uint64_t limit_commands = 0;
    bool html = false;     // "/html": a web gallery of the pictures in out_dir
    bool update = false;   // "/update": only what is missing or out of date is written
    void reset() { *this = RunArguments{}; }
    bool out_to_stdout() const { return out_dir == "-"; }
};
extern RunArguments run_args;

// Reads the options of the environment variable KLARVEN_OPTIONS (words split as a shell splits
// them, without expanding anything; only options count there), then the command line
// argv[1..argc): options into `opt` and `run_args`, the names into run_args.name and
// run_args.files, and the folders of KLARVEN_ICONS (':'-separated) after those of /icons.
// Unknown options, options without their value, options that the run makes nothing of and
// icon folders that are no folders are reported on standard error and ignored. run_args.name
// stays "" when no argument is a name.
void read_options(int argc, char** argv);

// Splits `text` into words as a shell does, without expanding anything: blanks separate words;
// a backslash keeps the next character; '...' keeps everything up to the next '; "..." keeps
// everything up to the next " but a backslash before " \ $ ` or a line end. False when a quote
// is not closed.
bool split_words(const char* text, std::vector<std::string>& words);

// The names the first argument is searched for, in turn, until one matches: NAME.rip and then
// NAME itself when its last part holds no '.'; NAME and then NAME without the final '.' when
// it ends in one ("noext." opens "noext"); for a tree, "art/**", "art/**/*.rip" and then
// "art/**/*"; NAME alone otherwise.
std::vector<std::string> name_candidates(const std::string& name);
// The first of them.
std::string complete_name(const std::string& name);
// The last component of `name` cut at its first '.' after its leading dots, then `extension`
// appended when the cut component holds no '.' any more ("scr.rip" -> "scr.txt",
// "..\x.rip" -> "..\x", "D*" -> "D*.txt", "../art/city.rip" -> "../art/city.txt").
std::string cut_name(const std::string& name, const char* extension);
// The echo file of the run: from the first argument as given, once for every match; for
// standard input "stdin.txt".
std::string echo_name(const std::string& name);
// The picture written for the file `name` of the folder `dir` ("" or ending in '/'): its path
// with the extension replaced by `extension` (".png").
std::string picture_name(const std::string& dir, const std::string& name, const char* extension);
std::string png_name(const std::string& dir, const std::string& name);

}   // namespace klarven
