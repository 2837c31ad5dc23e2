#include "player/cover_fetch.h"

#include "service/http.h"

namespace {

struct CoverFetch {
  HWND window;
  UINT message;
  WPARAM ticket;
  std::string url;
  int side;
};

void Hand(const CoverFetch& fetch, std::unique_ptr<PixelImage> image) {
  if (PostMessageA(fetch.window, fetch.message, fetch.ticket, reinterpret_cast<LPARAM>(image.get()))) {
    image.release();  // the window owns it now
  }
}

DWORD RunCoverFetch(LPVOID context) {
  std::unique_ptr<CoverFetch> fetch(static_cast<CoverFetch*>(context));
  // The file is let go as soon as it is decoded: only the scaled picture stays.
  auto image = std::make_unique<PixelImage>(DecodeCover(HttpGet(fetch->url).text, fetch->side));
  Hand(*fetch, std::move(image));
  return 0;
}

void FreeCover(LPARAM image) { TakeCover(image); }

}  // namespace

// A picture the queue drops (its window gone, or the loop over) is freed.
void StartCoverFetch(HWND window, UINT message, WPARAM ticket, std::string url, int side) {
  SetMessageDataFree(message, FreeCover);
  auto fetch = std::make_unique<CoverFetch>(CoverFetch{window, message, ticket, std::move(url), side});
  if (QueueUserWorkItem(RunCoverFetch, fetch.get(), WT_EXECUTELONGFUNCTION)) {
    fetch.release();
    return;
  }
  Hand(*fetch, std::make_unique<PixelImage>());
}

std::unique_ptr<PixelImage> TakeCover(LPARAM image) {
  return std::unique_ptr<PixelImage>(reinterpret_cast<PixelImage*>(image));
}
