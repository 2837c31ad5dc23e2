// The whole of a search: page, request, rows, repaint. The request runs on a
// work item; its reply comes back to the page (WM_SEARCH_REPLY), and a newer
// search supersedes one still in flight.
#pragma once
#include <string>
#include "platform/win32.h"

void RunSearch(std::string keyword);
bool SearchInFlight();
void ApplySearchReply(WPARAM ticket, LPARAM reply);
// What the latest reply gave: the page shows a note in place of the column
// titles and greys its pills unless songs came.
enum class SearchOutcome { NoneYet, Songs, NoSongs, Unreachable };
SearchOutcome LatestSearchOutcome();
