// The ListenBrainz API (and servers that speak it): the JSON of a listen, the
// submit-listens and validate-token requests and what their answers mean.
// Blocking: called on work items only. Texts are UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The default server; a self-hosted one has the same paths under its own root.
constexpr const char* ListenBrainzDefaultUrl = "https://api.listenbrainz.org";

// The server's limits for one request.
constexpr int ListenBrainzMaxListensPerRequest = 1000;
constexpr size_t ListenBrainzMaxListenBytes = 10240;
constexpr size_t ListenBrainzMaxPayloadBytes = 10240000;

// A song as a listen describes it.
struct ListenTrack {
  std::string artist;
  std::string title;
  std::string album;
  int64_t durationMs = 0;
  std::string musicService;  // the host it was played from
  std::string source;        // which kind of service that is: "local service", "web API"
};

// The track_metadata object of a listen, with additional_info naming the player.
std::string TrackMetadataJson(const ListenTrack& track);

struct StoredListenText {
  int64_t listenedAt = 0;
  std::string trackMetadata;  // as TrackMetadataJson made it
};
// {"listen_type":"import"|"single","payload":[...]} of listens kept in the store.
std::string ListensBody(const char* listenType, const std::vector<StoredListenText>& listens);
// {"listen_type":"playing_now","payload":[{"track_metadata":...}]}: no listened_at.
std::string PlayingNowBody(const std::string& trackMetadata);
// The size one listen takes in a body.
size_t ListenBytes(const StoredListenText& listen);

enum class SubmitOutcome { Accepted, Offline, ServerError, RateLimited, Rejected, BadToken, Other };
struct SubmitResult {
  SubmitOutcome outcome = SubmitOutcome::Other;
  long status = 0;
  int64_t resetInSeconds = 0;  // X-RateLimit-Reset-In, when the answer carried it
  std::string error;           // the server's "error" text, "HTTP <status>" without one, "" offline
};
// POST <root>/1/submit-listens with "Authorization: Token <token>".
SubmitResult SubmitListens(const std::string& root, const std::string& token, const std::string& body);
// What an answer means (the transfer's error code first).
SubmitResult ReadSubmitAnswer(int32_t error, long status, const std::string& text,
                              const std::string& resetIn);

struct TokenCheck {
  bool reached = false;  // an answer came
  bool valid = false;
  std::string userName;
  std::string message;  // the server's; "" when no answer came
};
// GET <root>/1/validate-token.
TokenCheck ValidateListenBrainzToken(const std::string& root, const std::string& token);
TokenCheck ReadTokenAnswer(int32_t error, long status, const std::string& text);
