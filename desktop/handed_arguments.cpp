/*
 * Filters command-line words down to the few forms one start may hand to a running player. Keep
 * walks the words and lets ReadOne take one or two at a time, and both public functions go through
 * it: parsing returns what survives, while validation demands that nothing was lost.
 */
#include "desktop/handed_arguments.h"

#include <cstdio>

namespace {

bool StartsWithNoCase(const std::string& word, const char* prefix) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= word.size()) return false;
    char c = word[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return word.size() > i;  // something after the scheme
}

// No blank or control character: a word stays one address, never a second argument or a line.
bool PlainText(const std::string& word) {
  if (word.empty() || word.size() > HandedWordBytes) return false;
  for (unsigned char c : word) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool FeedAddress(const std::string& word) {
  return PlainText(word) && (StartsWithNoCase(word, "feed://") || StartsWithNoCase(word, "podcast://"));
}

bool SubscribeAddress(const std::string& word) {
  return PlainText(word) &&
         (FeedAddress(word) || StartsWithNoCase(word, "http://") || StartsWithNoCase(word, "https://"));
}

// Appends the words from `at` on that form arguments; returns how many words were read.
size_t ReadOne(const std::vector<std::string>& all, size_t at, std::vector<std::string>& kept) {
  const std::string& word = all[at];
  if (word == "--subscribe" && at + 1 < all.size() && SubscribeAddress(all[at + 1])) {
    kept.push_back(word);
    kept.push_back(all[at + 1]);
    return 2;
  }
  if (FeedAddress(word)) kept.push_back(word);
  return 1;
}

std::vector<std::string> Keep(const std::vector<std::string>& all, bool quiet) {
  std::vector<std::string> kept;
  for (size_t at = 0; at < all.size();) {
    const size_t before = kept.size();
    const size_t read = ReadOne(all, at, kept);
    if (kept.size() == before && !quiet)
      std::fprintf(stderr, "sonabri: ignoring argument %s\n", all[at].c_str());
    at += read;
    if (kept.size() >= HandedWordLimit) break;
  }
  // Only a pair can overshoot: 63 kept words plus two make 65, and cutting back to 63 drops both
  // halves.
  if (kept.size() > HandedWordLimit) kept.resize(HandedWordLimit - 1);  // never half a --subscribe
  return kept;
}

}  // namespace

std::vector<std::string> ParseHandedArguments(int argc, const char* const* argv) {
  std::vector<std::string> all;
  for (int i = 1; i < argc; ++i) all.emplace_back(argv[i]);
  return Keep(all, false);
}

bool ValidHandedArguments(const std::vector<std::string>& words) {
  // A dropped or cut word makes the filtered list differ from the input, so equality means every
  // word was accepted.
  return words.size() <= HandedWordLimit && Keep(words, true) == words;
}
