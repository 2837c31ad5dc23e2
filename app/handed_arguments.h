// What a later start of the player handed to this one (`--subscribe URL`,
// `feed://…`, `podcast://…`; desktop/single_instance.h), and this player's own.
// Podcasts are not built yet: each hand-over is kept here, whole and in order,
// for the podcasts page to take when it opens.
#pragma once
#include <string>
#include <vector>

// GUI thread: brings the window in use (the mini player, else the main window)
// to the front and keeps the words.
void OpenHandedArguments(std::vector<std::string> words);

// This player's own arguments, kept as a hand-over is (without raising anything).
void KeepOwnArguments(std::vector<std::string> words);
// Every feed address kept so far is subscribed to; true when there was one.
bool SubscribeHandedFeeds();

// The hand-overs kept so far, oldest first; they are the caller's from now on.
std::vector<std::vector<std::string>> TakeHandedArguments();

// The feed addresses among them: the URL after --subscribe, or the feed:// or podcast:// word.
std::vector<std::string> FeedAddressesIn(const std::vector<std::string>& words);
