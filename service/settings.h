// Where the music service lives, read once from the environment.
#pragma once
#include <string>

// SONABRI_API_HOST: host or host:port of the music web API (plain HTTP).
const std::string& ApiHostSetting();
// SONABRI_MEDIA_BASE: scheme://host[:port] of the media endpoint.
const std::string& MediaBaseSetting();
