// The cover request of a song start: fetched and decoded on a work item; the
// scaled picture comes back as PostMessageA(window, message, ticket, image),
// the image a heap PixelImage (empty when there is none) the receiver takes
// over with TakeCover.
#pragma once
#include <memory>
#include <string>
#include "platform/win32.h"
#include "player/cover_image.h"

void StartCoverFetch(HWND window, UINT message, WPARAM ticket, std::string url, int side);
// The same for the cover a downloaded file carries: read from the file, no request.
void StartFileCoverFetch(HWND window, UINT message, WPARAM ticket, std::string path, int side);
std::unique_ptr<PixelImage> TakeCover(LPARAM image);
