// Messages on standard error: one line each, "klarven: " and the text. Names in the text go
// through quote_name() (or printable(), console/printable.h).
#pragma once

#include <string>
#include <string_view>

namespace klarven {

// Writes "klarven: TEXT\n" to standard error, after the console's buffered output, so the two
// appear in the order they were written.
void message(const std::string& text);

// A name as a message shows it: printable, between single quotes ('CITY.png').
std::string quote_name(std::string_view name);

// Messages another process wrote (a worker of a batch), passed on as they are.
void message_pass_on(const std::string& lines);

// A line on standard error that tells how a long run goes, for a terminal: each call writes it
// over the one before, in place, and the next message (or status_clear) erases it first.
void status_show(const std::string& text);
void status_clear();

// Whether a message could not be written (standard error full or broken).
bool message_failed();

}   // namespace klarven
