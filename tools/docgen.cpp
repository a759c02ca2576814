// Makes the manual page, the bash completion script and the package description from README.md
// at build time, so that none of them can say something the README does not.
//
//   docgen README VERSION DATE SUMMARY COMPLETION_TEMPLATE OUT_DIR
//
// writes OUT_DIR/klarven.1, OUT_DIR/klarven.bash-completion and OUT_DIR/description.txt.
//
// The manual page is the README's introduction and its "Usage" section:
//   - the first code block under "## Usage" is the SYNOPSIS, one form a line;
//   - the introduction and the rest of the text before the first "###" are the DESCRIPTION;
//   - "### Options", "### Keys", "### Exit codes", "### Files" and "### Examples" are OPTIONS,
//     KEYS, EXIT STATUS, FILES and EXAMPLES; every other "###" becomes a section of its own
//     (its heading in capitals) between KEYS and EXIT STATUS, in README order.
// Other "##" sections (building, dependencies, installing...) are for developers and left out.
//
// The completion script is the template with the option table's options filled in: every code
// span in the table's first column names an option, and a word after the option's name is the
// value it takes ("/d nnn"; a value called dir... completes directories, file... or name...
// completes file names).
//
// The description is the README's first paragraph, in lines of at most 79 characters as Debian
// package descriptions have them.
//
// Markdown understood: headings, paragraphs, fenced code blocks, pipe tables, "-"/"*" and
// numbered lists, `code`, **bold**, *emphasis*, [links](url) and backslash escapes; a picture
// (![text](file)) alone on its line is left out. A code block whose every line is
// "command  # comment" becomes a list of commands and what they do.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << "docgen: " << what << "\n";
    std::exit(1);
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_all(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush()) {
        fail("cannot write " + path);
    }
}

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return "";
    }
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// ---- Markdown blocks -----------------------------------------------------------------------

enum class Kind { Paragraph, Code, Table, Bullet, Numbered, Heading };

struct Block {
    Kind kind;
    std::vector<std::string> lines;   // a list item, a paragraph or a heading: one joined line
    std::string number;               // numbered list item: its number
};

// The README cut at its "##" and "###" headings; deeper headings stay in the blocks.
struct Part {
    std::string h2, h3;
    std::vector<Block> blocks;
};

// A heading's text without its Markdown marks.
std::string heading_text(const std::string& h)
{
    std::string out;
    for (char c : trim(h)) {
        if (c != '`' && c != '*') {
            out += c;
        }
    }
    return out;
}

bool is_numbered_item(const std::string& t, size_t& text_at)
{
    size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        ++i;
    }
    if (i == 0 || i + 1 >= t.size() || (t[i] != '.' && t[i] != ')') || t[i + 1] != ' ') {
        return false;
    }
    text_at = i + 2;
    return true;
}

std::vector<Part> parse(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }

    std::vector<Part> parts(1);
    auto add = [&](Kind kind) -> Block& {
        parts.back().blocks.push_back(Block{kind, {}, {}});
        return parts.back().blocks.back();
    };
    Block* open = nullptr;   // the paragraph or list item that the next text line continues
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& raw = lines[i];
        const std::string t = trim(raw);
        size_t text_at = 0;
        if (t.empty()) {
            open = nullptr;
        } else if (starts_with(t, "<!--")) {
            while (i < lines.size() && lines[i].find("-->") == std::string::npos) {
                ++i;
            }
            open = nullptr;
        } else if (starts_with(t, "![") && t.back() == ')') {
            open = nullptr;   // a picture alone on its line: a manual page cannot show it
        } else if (starts_with(t, "```")) {
            Block& b = add(Kind::Code);
            for (++i; i < lines.size() && !starts_with(trim(lines[i]), "```"); ++i) {
                b.lines.push_back(lines[i]);
            }
            if (i == lines.size()) {
                fail("README: a code block is not closed");
            }
            open = nullptr;
        } else if (t[0] == '#' && (t.find_first_not_of('#') == std::string::npos ||
                                   t[t.find_first_not_of('#')] == ' ')) {
            size_t level = std::min(t.find_first_not_of('#'), t.size());
            std::string title = heading_text(t.substr(level));
            if (level == 2 || level == 3) {
                Part p;
                p.h2 = level == 2 ? title : parts.back().h2;
                p.h3 = level == 3 ? title : "";
                parts.push_back(p);
            } else if (level > 3) {
                add(Kind::Heading).lines.push_back(title);
            }
            open = nullptr;
        } else if (t[0] == '|') {
            Block& b = add(Kind::Table);
            for (; i < lines.size() && starts_with(trim(lines[i]), "|"); ++i) {
                b.lines.push_back(trim(lines[i]));
            }
            --i;
            open = nullptr;
        } else if (starts_with(t, "- ") || starts_with(t, "* ")) {
            open = &add(Kind::Bullet);
            open->lines.push_back(trim(t.substr(2)));
        } else if (is_numbered_item(t, text_at)) {
            open = &add(Kind::Numbered);
            open->number = t.substr(0, text_at - 1);
            open->lines.push_back(trim(t.substr(text_at)));
        } else if (open) {
            open->lines.back() += " " + t;
        } else {
            open = &add(Kind::Paragraph);
            open->lines.push_back(t);
        }
    }
    return parts;
}

// ---- roff text -----------------------------------------------------------------------------

// One character of text for roff: backslashes escaped, a minus sign in code (so that options
// can be searched for and copied), every other non-ASCII character as a Unicode escape.
void put_char(std::string& out, const std::string& s, size_t& i, bool code)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\') {
        out += "\\e";
    } else if (c == '-' && code) {
        out += "\\-";
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        unsigned long cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu;
        for (int k = 0; k < extra; ++k) {
            unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
            if ((next & 0xC0) != 0x80) {
                extra = -1;
                break;
            }
            cp = (cp << 6) | (next & 0x3Fu);
            ++i;
        }
        if (extra < 0) {
            fail("README: text that is not UTF-8");
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04lX]", cp);
        out += buf;
    }
}

// Code is never hyphenated: each of its words starts with roff's no-hyphenation mark.
std::string escaped(const std::string& s, bool code)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (code && s[i] != ' ' && (i == 0 || s[i - 1] == ' ')) {
            out += "\\%";
        }
        put_char(out, s, i, code);
    }
    return out;
}

// A command-line form: its first word and every option in bold, the values it takes (a plain
// word, or one in <angle brackets>) in italics, [brackets] around optional parts kept plain.
std::string form(const std::string& s)
{
    std::string out;
    std::istringstream words(s);
    bool first = true;
    for (std::string w; words >> w; first = false) {
        if (!first) {
            out += ' ';
        }
        std::string open, close;
        while (!w.empty() && (w.front() == '[' || w.front() == '<')) {
            open += w.front();
            w.erase(0, 1);
        }
        while (!w.empty() && (w.back() == ']' || w.back() == '>' || w.back() == ',')) {
            close.insert(close.begin(), w.back());
            w.pop_back();
        }
        const bool value = !first && (open.find('<') != std::string::npos ||
                                      (!w.empty() && w[0] != '-' && w[0] != '/'));
        auto plain = [](std::string brackets) {
            std::string r;
            for (char c : brackets) {
                if (c != '<' && c != '>') {
                    r += c;
                }
            }
            return r;
        };
        out += plain(open) + (value ? "\\fI" : "\\fB") + escaped(w, true) + "\\fR" + plain(close);
    }
    return out;
}

// Inline Markdown to roff. `forms`: code spans are command-line forms (tables' first column).
std::string inline_text(const std::string& s, bool forms = false)
{
    std::string out;
    bool bold = false, italic = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && std::ispunct(static_cast<unsigned char>(s[i + 1]))) {
            ++i;
            put_char(out, s, i, false);
        } else if (c == '`') {
            size_t ticks = s.find_first_not_of('`', i) - i;
            size_t end = s.find(std::string(ticks, '`'), i + ticks);
            if (end == std::string::npos) {
                fail("README: a code span is not closed: " + s);
            }
            std::string code = trim(s.substr(i + ticks, end - i - ticks));
            out += forms ? form(code) : "\\fB" + escaped(code, true) + "\\fR";
            i = end + ticks - 1;
        } else if (c == '*' && i + 1 < s.size() && s[i + 1] == '*' &&
                   (bold || s.find("**", i + 2) != std::string::npos)) {
            out += bold ? "\\fR" : "\\fB";
            bold = !bold;
            ++i;
        } else if (c == '*' && (italic ? i > 0 && s[i - 1] != ' '
                                       : i + 1 < s.size() && s[i + 1] != ' ' &&
                                             s.find('*', i + 1) != std::string::npos)) {
            out += italic ? "\\fR" : "\\fI";
            italic = !italic;
        } else if (size_t mid = c == '[' ? s.find(']', i) : std::string::npos;
                   mid != std::string::npos && s.compare(mid, 2, "](") == 0 &&
                   s.find(')', mid) != std::string::npos) {
            out += inline_text(s.substr(i + 1, mid - i - 1), forms);   // a link: its text alone
            i = s.find(')', mid);
        } else {
            put_char(out, s, i, false);
        }
    }
    if (bold || italic) {
        out += "\\fR";
    }
    return out;
}

// A line of text that roff must not take for a request.
std::string text_line(const std::string& s)
{
    return (!s.empty() && (s[0] == '.' || s[0] == '\'')) ? "\\&" + s : s;
}

std::vector<std::string> cells(const std::string& row)
{
    std::vector<std::string> out;
    std::string cell;
    bool code = false;
    for (size_t i = row[0] == '|' ? 1 : 0; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|' && !code) {
            out.push_back(trim(cell));
            cell.clear();
        } else {
            code ^= row[i] == '`';
            cell += row[i];
        }
    }
    if (!trim(cell).empty()) {
        out.push_back(trim(cell));
    }
    return out;
}

bool is_separator_row(const std::string& row)
{
    return row.find_first_not_of("|-: ") == std::string::npos;
}

// The rows of a table after its heading row.
std::vector<std::vector<std::string>> body_rows(const Block& table)
{
    std::vector<std::vector<std::string>> rows;
    for (size_t r = 1; r < table.lines.size(); ++r) {
        if (!is_separator_row(table.lines[r])) {
            rows.push_back(cells(table.lines[r]));
        }
    }
    return rows;
}

// A code block of "command  # what it does" lines, split; empty when it is not one.
std::vector<std::pair<std::string, std::string>> commented_commands(const Block& code)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& line : code.lines) {
        if (trim(line).empty()) {
            continue;
        }
        size_t hash = line.find("  #");
        if (hash == std::string::npos) {
            return {};
        }
        out.emplace_back(trim(line.substr(0, hash)), trim(line.substr(hash + 3)));
    }
    return out;
}

class Page {
public:
    void section(const std::string& title)
    {
        out_ += ".SH \"" + escaped(title, false) + "\"\n";
        fresh_ = true;
    }
    void blocks(const std::vector<Block>& blocks)
    {
        for (const Block& b : blocks) {
            block(b);
        }
    }
    void line(const std::string& roff) { out_ += roff + "\n"; }
    void paragraph()
    {
        if (!fresh_) {
            out_ += ".PP\n";
        }
        fresh_ = false;
    }
    const std::string& text() const { return out_; }

private:
    void block(const Block& b)
    {
        switch (b.kind) {
        case Kind::Paragraph:
            paragraph();
            line(text_line(inline_text(b.lines[0])));
            break;
        case Kind::Heading:
            out_ += ".SS \"" + escaped(b.lines[0], false) + "\"\n";
            fresh_ = true;
            break;
        case Kind::Bullet:
            line(".IP \\(bu 3");
            line(text_line(inline_text(b.lines[0])));
            fresh_ = false;
            break;
        case Kind::Numbered:
            line(".IP " + escaped(b.number, false) + " 4");
            line(text_line(inline_text(b.lines[0])));
            fresh_ = false;
            break;
        case Kind::Table:
            for (const std::vector<std::string>& row : body_rows(b)) {
                if (row.empty()) {
                    continue;
                }
                line(".TP");
                std::string tag = row[0].find('`') == std::string::npos
                                      ? "\\fB" + inline_text(row[0]) + "\\fR"
                                      : inline_text(row[0], true);
                line(text_line(tag));
                std::string what;
                for (size_t c = 1; c < row.size(); ++c) {
                    what += (c > 1 ? "; " : "") + row[c];
                }
                line(text_line(inline_text(what)));
            }
            fresh_ = false;
            break;
        case Kind::Code:
            if (auto commands = commented_commands(b); !commands.empty()) {
                for (const auto& [command, comment] : commands) {
                    line(".TP");
                    line("\\fB" + escaped(command, true) + "\\fR");
                    line(text_line(inline_text(comment)));
                }
                fresh_ = false;
                break;
            }
            paragraph();
            line(".RS 4");
            line(".nf");
            for (const std::string& l : b.lines) {
                line(l.empty() ? "\\&" : text_line(escaped(l, true)));
            }
            line(".fi");
            line(".RE");
            break;
        }
    }

    std::string out_;
    bool fresh_ = true;   // right after a heading: a paragraph needs no .PP
};

// ---- the two outputs -----------------------------------------------------------------------

struct Readme {
    std::vector<Block> intro;        // before the first "##"
    std::vector<Block> usage;        // "## Usage" before its first "###"
    std::vector<Part> subsections;   // the "###" parts of "## Usage"
};

Readme split(const std::vector<Part>& parts)
{
    Readme r;
    for (const Part& p : parts) {
        if (p.h2.empty()) {
            r.intro = p.blocks;
        } else if (lower(p.h2) == "usage") {
            if (p.h3.empty()) {
                r.usage = p.blocks;
            } else {
                r.subsections.push_back(p);
            }
        }
    }
    return r;
}

const Part& subsection(const Readme& r, const std::string& title)
{
    for (const Part& p : r.subsections) {
        if (lower(p.h3) == title) {
            return p;
        }
    }
    fail("README: no \"### " + title + "\" under \"## Usage\"");
}

std::string man_page(const Readme& r, const std::string& version, const std::string& date,
                     const std::string& summary)
{
    Page page;
    page.line(".TH KLARVEN 1 \"" + escaped(date, false) + "\" \"klarven " +
              escaped(version, false) + "\" \"User Commands\"");
    page.section("NAME");
    page.line("klarven \\- " + escaped(summary, false));

    std::vector<Block> description = r.intro;
    const Block* synopsis = nullptr;
    for (const Block& b : r.usage) {
        if (b.kind == Kind::Code && !synopsis) {
            synopsis = &b;
        } else {
            description.push_back(b);
        }
    }
    if (!synopsis) {
        fail("README: no code block with the command's forms under \"## Usage\"");
    }
    page.section("SYNOPSIS");
    bool first = true;
    for (const std::string& l : synopsis->lines) {
        if (!trim(l).empty()) {
            page.line(first ? form(trim(l)) : ".br\n" + form(trim(l)));
            first = false;
        }
    }
    page.section("DESCRIPTION");
    page.blocks(description);

    const char* const fixed[] = {"options", "keys", "exit codes", "files", "examples"};
    auto is_fixed = [&](const Part& p) {
        for (const char* f : fixed) {
            if (lower(p.h3) == f) {
                return true;
            }
        }
        return false;
    };
    page.section("OPTIONS");
    page.blocks(subsection(r, "options").blocks);
    page.section("KEYS");
    page.blocks(subsection(r, "keys").blocks);
    for (const Part& p : r.subsections) {
        if (!is_fixed(p)) {
            page.section(upper(p.h3));
            page.blocks(p.blocks);
        }
    }
    page.section("EXIT STATUS");
    page.blocks(subsection(r, "exit codes").blocks);
    page.section("FILES");
    page.blocks(subsection(r, "files").blocks);
    page.section("EXAMPLES");
    page.blocks(subsection(r, "examples").blocks);
    return page.text();
}

void replace_all(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::string completion(const Readme& r, std::string script)
{
    std::string options, dirs, files, values;
    for (const Block& b : subsection(r, "options").blocks) {
        if (b.kind != Kind::Table) {
            continue;
        }
        for (const std::vector<std::string>& row : body_rows(b)) {
            const std::string& cell = row.empty() ? "" : row[0];
            for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
                size_t end = cell.find('`', at + 1);
                if (end == std::string::npos) {
                    break;
                }
                std::istringstream words(cell.substr(at + 1, end - at - 1));
                at = end + 1;
                std::string name, value;
                words >> name >> value;
                name = lower(name);
                if (name.empty() ||
                    name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789/-_+?") !=
                        std::string::npos) {
                    fail("README: an option name a shell word cannot hold: " + name);
                }
                options += (options.empty() ? "" : " ") + name;
                value = lower(value);
                if (value.find("dir") != std::string::npos) {
                    dirs += " " + name;
                } else if (value.find("file") != std::string::npos ||
                           value.find("name") != std::string::npos ||
                           value.find("path") != std::string::npos) {
                    files += " " + name;
                } else if (!value.empty()) {
                    values += " " + name;
                }
            }
        }
    }
    if (options.empty()) {
        fail("README: the option table under \"### Options\" names no option");
    }
    replace_all(script, "@OPTIONS@", options);
    replace_all(script, "@DIR_OPTIONS@", trim(dirs));
    replace_all(script, "@FILE_OPTIONS@", trim(files));
    replace_all(script, "@VALUE_OPTIONS@", trim(values));
    return script;
}

// The README's first paragraph as plain words (code marks dropped), wrapped.
std::string description(const Readme& r)
{
    if (r.intro.empty() || r.intro[0].kind != Kind::Paragraph) {
        fail("README: no paragraph after the title");
    }
    std::string out, line;
    std::string text = r.intro[0].lines[0];
    text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
    std::istringstream words(text);
    for (std::string w; words >> w;) {
        if (!line.empty() && line.size() + 1 + w.size() > 79) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + w;
    }
    return out + line + "\n";
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        fail("usage: docgen README VERSION DATE SUMMARY COMPLETION_TEMPLATE OUT_DIR");
    }
    const Readme readme = split(parse(read_all(argv[1])));
    const std::string dir = argv[6];
    write_all(dir + "/klarven.1", man_page(readme, argv[2], argv[3], argv[4]));
    write_all(dir + "/klarven.bash-completion", completion(readme, read_all(argv[5])));
    write_all(dir + "/description.txt", description(readme));
    return 0;
}
