/*
 * Collects argument lists in Kept until SubscribeHandedFeeds takes them all and subscribes to the
 * addresses found in them. Taking empties Kept, so a second call handles only what arrived in
 * between.
 */
#include "app/handed_arguments.h"

#include <cstdio>
#include <utility>

#include "app/mini_routing.h"
#include "player/podcasts.h"

namespace {
std::vector<std::vector<std::string>> Kept;  // GUI thread
}  // namespace

void OpenHandedArguments(std::vector<std::string> words) {
  RaisePlayerWindow();
  if (words.empty()) return;
  std::string line;
  for (const std::string& word : words) line += " " + word;
  std::fprintf(stderr, "sonabri: handed over:%s\n", line.c_str());
  Kept.push_back(std::move(words));
}

void KeepOwnArguments(std::vector<std::string> words) {
  if (!words.empty()) Kept.push_back(std::move(words));
}

bool SubscribeHandedFeeds() {
  bool any = false;
  for (const std::vector<std::string>& words : TakeHandedArguments()) {
    // The call stands left of the ||, so one success does not skip the addresses after it.
    for (const std::string& address : FeedAddressesIn(words)) any = SubscribePodcast(address) || any;
  }
  return any;
}

std::vector<std::vector<std::string>> TakeHandedArguments() { return std::exchange(Kept, {}); }

// The words `--subscribe A B` give A and B: ++at steps past the address just taken. A --subscribe
// with nothing after it adds nothing.
std::vector<std::string> FeedAddressesIn(const std::vector<std::string>& words) {
  std::vector<std::string> addresses;
  for (size_t at = 0; at < words.size(); ++at) {
    if (words[at] == "--subscribe") {
      if (at + 1 < words.size()) addresses.push_back(words[++at]);
    } else {
      addresses.push_back(words[at]);
    }
  }
  return addresses;
}
