// The arguments a start hands to the player already running: `--subscribe URL`,
// `feed://…` and `podcast://…`, kept as the words they were, in order.
#pragma once
#include <string>
#include <vector>

// Limits on what one start may hand over, so a peer cannot make the player keep much.
constexpr size_t HandedWordLimit = 64;
constexpr size_t HandedWordBytes = 2048;

// The words of the command line in the forms above; anything else is left out
// with a line on stderr.
std::vector<std::string> ParseHandedArguments(int argc, const char* const* argv);

// True when every word is in one of the forms above, within the limits: what a
// peer hands over is taken only then.
bool ValidHandedArguments(const std::vector<std::string>& words);
