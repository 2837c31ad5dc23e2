// The whole of a search: page, request, rows, repaint.
#pragma once
#include <string>

void RunSearch(std::string keyword);
