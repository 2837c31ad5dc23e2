// Service requests off the GUI thread. Each runs on a work item and hands its
// reply to `window` as PostMessageA(window, message, ticket, reply), the reply
// a heap object the receiver takes over with TakeReply. The ticket is the
// caller's: a reply whose ticket is no longer current is simply dropped.
#pragma once
#include <memory>
#include <string>
#include "platform/win32.h"
#include "service/http.h"

void StartApiGet(HWND window, UINT message, WPARAM ticket, std::string path);
void StartHttpGet(HWND window, UINT message, WPARAM ticket, std::string url);
std::unique_ptr<HttpReply> TakeReply(LPARAM reply);
