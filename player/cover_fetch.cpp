#include "player/cover_fetch.h"

#include "player/download_tags.h"
#include "service/http.h"

namespace {

struct CoverFetch {
  HWND window;
  UINT message;
  WPARAM ticket;
  std::string url;  // or the file's path
  int side;
  bool fromFile = false;
};

void Hand(const CoverFetch& fetch, std::unique_ptr<PixelImage> image) {
  if (PostMessageA(fetch.window, fetch.message, fetch.ticket, reinterpret_cast<LPARAM>(image.get()))) {
    image.release();  // the window owns it now
  }
}

DWORD RunCoverFetch(LPVOID context) {
  std::unique_ptr<CoverFetch> fetch(static_cast<CoverFetch*>(context));
  // The file is let go as soon as it is decoded: only the scaled picture stays.
  const std::string bytes = fetch->fromFile ? ReadCoverPicture(fetch->url) : HttpGet(fetch->url).text;
  auto image = std::make_unique<PixelImage>(DecodeCover(bytes, fetch->side));
  Hand(*fetch, std::move(image));
  return 0;
}

void FreeCover(LPARAM image) { TakeCover(image); }

void Start(std::unique_ptr<CoverFetch> fetch) {
  SetMessageDataFree(fetch->message, FreeCover);
  if (QueueUserWorkItem(RunCoverFetch, fetch.get(), WT_EXECUTELONGFUNCTION)) {
    fetch.release();
    return;
  }
  Hand(*fetch, std::make_unique<PixelImage>());
}

}  // namespace

// A picture the queue drops (its window gone, or the loop over) is freed.
void StartCoverFetch(HWND window, UINT message, WPARAM ticket, std::string url, int side) {
  Start(std::make_unique<CoverFetch>(CoverFetch{window, message, ticket, std::move(url), side, false}));
}

void StartFileCoverFetch(HWND window, UINT message, WPARAM ticket, std::string path, int side) {
  Start(std::make_unique<CoverFetch>(CoverFetch{window, message, ticket, std::move(path), side, true}));
}

std::unique_ptr<PixelImage> TakeCover(LPARAM image) {
  return std::unique_ptr<PixelImage>(reinterpret_cast<PixelImage*>(image));
}
