// The description of a file for /json, counted pass by pass of the command loop.
#include "app/describe.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "console/printable.h"
#include "device/graphics.h"
#include "state/file_usage.h"
#include "state/version.h"
#include "stream/command_state.h"
#include "stream/command_table.h"
#include "stream/input.h"

namespace klarven {

namespace {

// The kinds of bytes a screen file holds, in the order of the "bytes" field.
enum Kind { kRip, kAnsi, kWildcat, kText, kOther, kKinds };
constexpr const char* kKindNames[kKinds] = {"rip", "ansi", "wildcat", "text", "other"};

struct Counts {
    std::array<uint64_t, 64> rip{};                // by RipId
    std::map<std::string, uint64_t> unsupported;   // RIP commands the command set lacks
    std::set<int> fonts, sizes, directions;        // what RIP_FONT_STYLE selected
    std::array<uint64_t, kKinds> bytes{};
    uint64_t pass_start = 0;   // where the input stood when the pass began
    bool in_pass = false;      // a pass began and read no command yet
};
static_assert(static_cast<size_t>(RipId::RIP_FILE_QUERY) <
              std::tuple_size_v<decltype(Counts::rip)>);

Counts counts;

// A JSON object written field by field.
class JsonObject {
public:
    JsonObject& text(std::string_view name, std::string_view value)
    {
        return raw(name, json_string(value));
    }
    JsonObject& number(std::string_view name, uint64_t value)
    {
        return raw(name, std::to_string(value));
    }
    JsonObject& boolean(std::string_view name, bool value)
    {
        return raw(name, value ? "true" : "false");
    }
    // `json` is a value already written as JSON.
    JsonObject& raw(std::string_view name, std::string_view json)
    {
        text_ += text_.empty() ? '{' : ',';
        text_ += json_string(name);
        text_ += ':';
        text_ += json;
        return *this;
    }
    std::string str() const { return text_.empty() ? "{}" : text_ + '}'; }

private:
    std::string text_;
};

template <typename Range, typename Write>
std::string json_array(const Range& items, Write write)
{
    std::string out = "[";
    for (const auto& item : items) {
        if (out.size() > 1) {
            out += ',';
        }
        out += write(item);
    }
    return out + ']';
}

std::string json_numbers(const std::set<int>& values)
{
    return json_array(values, [](int v) { return std::to_string(v); });
}

std::string json_strings(const std::vector<std::string>& values)
{
    return json_array(values, [](const std::string& v) { return json_string(v); });
}

std::string sauce_json(const SauceRecord& sauce)
{
    return JsonObject()
        .text("title", sauce.title)
        .text("author", sauce.author)
        .text("group", sauce.group)
        .text("date", sauce.date)
        .number("data_type", sauce.data_type)
        .number("file_type", sauce.file_type)
        .raw("comments", json_strings(sauce.comments))
        .str();
}

// The RIP commands used, by the names the listing gives them, in name order.
std::string commands_json()
{
    std::vector<std::pair<std::string_view, uint64_t>> used;
    for (const RipCommandInfo& info : rip_commands()) {
        if (const uint64_t n = counts.rip[static_cast<size_t>(info.id)]; n > 0) {
            used.emplace_back(info.symbol, n);
        }
    }
    std::sort(used.begin(), used.end());
    JsonObject object;
    for (const auto& [name, n] : used) {
        object.number(name, n);
    }
    return object.str();
}

// The icon files it asked for, each with whether it was found.
std::string icons_json()
{
    return json_array(usage.icons, [](const FileUsage::Icon& icon) {
        return JsonObject().text("name", icon.name).boolean("found", icon.found).str();
    });
}

std::string palette_json()
{
    std::string out = "[";
    for (int i = 0; i < 16; ++i) {
        out += (i > 0 ? "," : "") + std::to_string(getpalette_entry(i));
    }
    return out + ']';
}

void count_rip_command()
{
    const RipCommandInfo* info = rip_identify(cmd.command);
    if (info == nullptr) {
        // Known by its letters: a level digit and a letter, or a letter.
        const size_t letters = cmd.command[0] == '1' && cmd.command[1] != '\0' ? 2 : 1;
        ++counts.unsupported[std::string(cmd.command, letters)];
        return;
    }
    ++counts.rip[static_cast<size_t>(info->id)];
    if (info->id == RipId::RIP_FONT_STYLE) {
        counts.fonts.insert(rip_arg(info->params[0]));
        counts.directions.insert(rip_arg(info->params[1]));
        counts.sizes.insert(rip_arg(info->params[2]));
    }
}

// The bytes of a pass that read no command, if the last one did not.
void count_passed_bytes()
{
    if (counts.in_pass) {
        counts.bytes[kOther] += ripfile.offset() - counts.pass_start;
        counts.in_pass = false;
    }
}

}   // namespace

void describe_begin()
{
    counts = Counts{};
}

void describe_before()
{
    count_passed_bytes();
    counts.pass_start = ripfile.offset();
    counts.in_pass = true;
}

void describe_command()
{
    Kind kind = kOther;
    switch (cmd.COMMAND_TYPE) {
    case kTypeRip:
        kind = kRip;
        count_rip_command();
        break;
    case kTypeAnsi: kind = kAnsi; break;
    case kTypeWildcat: kind = kWildcat; break;
    case kTypeText: kind = kText; break;
    default: break;
    }
    counts.bytes[kind] += ripfile.offset() - counts.pass_start;
    counts.in_pass = false;
}

std::string describe_json(const DescribedFile& file)
{
    count_passed_bytes();
    JsonObject object;
    object.text("klarven", ver).text("name", file.name).text("path", file.path);
    if (!file.error.empty()) {
        object.text("error", file.error);
    }
    if (!file.opened) {
        return object.str() + '\n';
    }
    JsonObject bytes;
    for (int k = 0; k < kKinds; ++k) {
        bytes.number(kKindNames[k], counts.bytes[static_cast<size_t>(k)]);
    }
    JsonObject unsupported;
    for (const auto& [letters, n] : counts.unsupported) {
        unsupported.number(letters, n);
    }
    object.number("size", file.size)
        .raw("sauce", file.sauce != nullptr ? sauce_json(*file.sauce) : "null")
        .raw("commands", commands_json())
        .raw("unsupported", unsupported.str())
        .raw("fonts", json_numbers(counts.fonts))
        .raw("font_sizes", json_numbers(counts.sizes))
        .raw("directions", json_numbers(counts.directions))
        .raw("icons", icons_json())
        .raw("extended", json_strings(usage.extended))
        .raw("palette", palette_json())
        .raw("bytes", bytes.str())
        .raw("written", json_strings(file.written))
        .boolean("limited", file.limited);
    return object.str() + '\n';
}

}   // namespace klarven
