// The command line: the one table of options, the name argument and its completion, the
// further file arguments, and the names the outputs get.
#pragma once

#include <string>
#include <vector>

namespace klarven {

// One option. Options are compared without regard to case. To add one, add a row to kOptions
// in command_line.cpp; nothing else reads the arguments.
struct OptionSpec {
    enum class Value {
        None,    // no value
        Peek,    // the argument after it is its value, and is read as an option too ("/d nnn":
                 // "/d /s" sets both); apply() gets "" when there is none
        Takes,   // the argument after it is its value and nothing else ("/out DIR"); missing,
                 // the option is reported and ignored
    };
    const char* name;
    Value value;
    void (*apply)(const char* value);   // value is nullptr for Value::None
};

// What the command line asks for besides the flags in `opt`.
struct RunArguments {
    std::string name;                 // the first argument, as given
    std::vector<std::string> files;   // further arguments that name files, in the order given
    std::string out_dir;              // "/out DIR": the folder pictures are written into
                                      // ("-": standard output)
    int jobs = 0;                     // "/j N": files of a batch converted at once; 0: one per core
    // "/limit N": a file stops after N seconds of drawing; "/limit Nc": after N commands. 0
    // for no limit; the later /limit holds.
    uint64_t limit_seconds = 0;
    uint64_t limit_commands = 0;
    void reset() { *this = RunArguments{}; }
    bool out_to_stdout() const { return out_dir == "-"; }
};
extern RunArguments run_args;

// Reads the options of the environment variable KLARVEN_OPTIONS (words separated by blanks),
// then the arguments from the second on: options into `opt` and `run_args`, further names of
// existing files (and "-") into run_args.files. An argument that starts with '/' or "--" and
// is no option and no file is reported on standard error and ignored; any other is ignored.
// A file name in KLARVEN_OPTIONS is no match: only options are read from there.
void read_options(int argc, char** argv);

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
// The picture written for a match: its path with the extension replaced by `extension`
// (".png"), in `out_dir` instead of the match's folder when that is given.
std::string picture_name(const std::string& dir, const std::string& name,
                         const std::string& out_dir, const char* extension);
std::string png_name(const std::string& dir, const std::string& name);

}   // namespace klarven
