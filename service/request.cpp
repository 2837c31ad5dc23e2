/*
 * Runs HTTP GETs on the system thread pool and posts each reply to a window. Ownership moves at
 * each successful handover: the work item takes the Request, then the message takes the reply.
 */
#include "service/request.h"

namespace {

struct Request {
  HWND window;
  UINT message;
  WPARAM ticket;
  std::string url;
};

DWORD RunRequest(LPVOID context) {
  std::unique_ptr<Request> request(static_cast<Request*>(context));
  auto reply = std::make_unique<HttpReply>(HttpGet(request->url));
  if (PostMessageA(request->window, request->message, request->ticket,
                   reinterpret_cast<LPARAM>(reply.get()))) {
    reply.release();  // the window owns it now
  }
  return 0;
}

// The unique_ptr that TakeReply returns is destroyed at once, which frees the reply.
void FreeReply(LPARAM reply) { TakeReply(reply); }

}  // namespace

// A reply the queue drops (its window gone, or the loop over) is freed.
void StartHttpGet(HWND window, UINT message, WPARAM ticket, std::string url) {
  SetMessageDataFree(message, FreeReply);
  auto request = std::make_unique<Request>(Request{window, message, ticket, std::move(url)});
  if (QueueUserWorkItem(RunRequest, request.get(), WT_EXECUTELONGFUNCTION)) {
    // RunRequest may already have deleted the request here; release gives up the pointer without
    // touching the object.
    request.release();
    return;
  }
  // When queueing fails the caller still gets a message with its ticket.
  auto failed = std::make_unique<HttpReply>(HttpReply{{}, -1});
  if (PostMessageA(window, message, ticket, reinterpret_cast<LPARAM>(failed.get()))) failed.release();
}

void StartApiGet(HWND window, UINT message, WPARAM ticket, std::string path) {
  StartHttpGet(window, message, ticket, ApiUrl(path));
}

std::unique_ptr<HttpReply> TakeReply(LPARAM reply) {
  return std::unique_ptr<HttpReply>(reinterpret_cast<HttpReply*>(reply));
}
