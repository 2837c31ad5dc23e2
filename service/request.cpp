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

}  // namespace

void StartHttpGet(HWND window, UINT message, WPARAM ticket, std::string url) {
  auto request = std::make_unique<Request>(Request{window, message, ticket, std::move(url)});
  if (QueueUserWorkItem(RunRequest, request.get(), WT_EXECUTELONGFUNCTION)) {
    request.release();
    return;
  }
  PostMessageA(window, message, ticket, reinterpret_cast<LPARAM>(new HttpReply{{}, -1}));
}

void StartApiGet(HWND window, UINT message, WPARAM ticket, std::string path) {
  StartHttpGet(window, message, ticket, ApiUrl(path));
}

std::unique_ptr<HttpReply> TakeReply(LPARAM reply) {
  return std::unique_ptr<HttpReply>(reinterpret_cast<HttpReply*>(reply));
}
