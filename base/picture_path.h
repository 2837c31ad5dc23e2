// Where the run-time pictures are read from.
#pragma once
#include <string>

// `path` ("./res/emf/heart.emf") as given when it opens from the current folder,
// as in the project folder; else the same file in the data folder installed with
// the program, found from the program's own path, so an installed player shows
// its pictures whatever folder it starts in.
std::string PicturePath(const char* path);
