// mciSendStringA: the command strings the player sends, over GStreamer streams
// kept by alias.
#include "platform/mci/mci.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/mci/command.h"
#include "platform/mci/stream.h"
#include "platform/testing.h"

namespace {

std::map<std::string, std::unique_ptr<MciStream>> OpenStreams;   // by MciAliasKey
std::vector<std::string> CommandLog;

const char* ModeText(MciMode mode) {
    switch (mode) {
    case MciMode::Playing: return "playing";
    case MciMode::Paused: return "paused";
    case MciMode::Stopped: break;
    }
    return "stopped";
}

std::string StatusText(MciStream& stream, MciStatusItem item) {
    switch (item) {
    case MciStatusItem::Position: return std::to_string(stream.PositionMs());
    case MciStatusItem::Length: return std::to_string(stream.LengthMs());
    case MciStatusItem::Volume: return std::to_string(stream.Volume());
    case MciStatusItem::Mode: return ModeText(stream.Mode());
    case MciStatusItem::None: break;
    }
    return "";
}

MCIERROR OpenAlias(const MciCommand& cmd) {
    std::string key = MciAliasKey(cmd.alias);
    if (OpenStreams.count(key)) return MCIERR_DUPLICATE_ALIAS;
    std::unique_ptr<MciStream> stream;
    if (MCIERROR err = MciStream::Open(cmd.address, stream)) return err;
    OpenStreams[key] = std::move(stream);
    return 0;
}

// Runs a parsed command; `answer` receives the reply text of a query.
MCIERROR Execute(const MciCommand& cmd, std::string& answer) {
    if (cmd.verb == MciVerb::Open) return OpenAlias(cmd);
    auto found = OpenStreams.find(MciAliasKey(cmd.alias));
    if (found == OpenStreams.end()) return MCIERR_INVALID_DEVICE_NAME;
    MciStream& stream = *found->second;
    switch (cmd.verb) {
    case MciVerb::Close:
        OpenStreams.erase(found);
        return 0;
    case MciVerb::Play:
        return stream.Play(cmd.hasFrom, cmd.fromMs, cmd.hasTo, cmd.toMs);
    case MciVerb::Pause:
        return stream.Pause();
    case MciVerb::Status:
        answer = StatusText(stream, cmd.item);
        return 0;
    case MciVerb::SetAudio:
        stream.SetVolume(cmd.volume);
        return 0;
    case MciVerb::Open:
        break;
    }
    return MCIERR_UNRECOGNIZED_COMMAND;
}

// The answer is cut to the buffer and always zero-terminated.
void WriteReply(const std::string& text, LPSTR reply, UINT replySize) {
    if (!reply || replySize == 0) return;
    size_t length = std::min<size_t>(text.size(), replySize - 1);
    std::memcpy(reply, text.data(), length);
    reply[length] = '\0';
}

}  // namespace

MCIERROR mciSendStringA(LPCSTR command, LPSTR reply, UINT replySize, HWND) {
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    CommandLog.emplace_back(command);
    MciCommand cmd;
    if (MCIERROR err = ParseMciCommand(command, cmd)) return err;
    std::string answer;
    if (MCIERROR err = Execute(cmd, answer)) return err;
    WriteReply(answer, reply, replySize);
    return 0;
}

namespace platform_testing {

const std::vector<std::string>& MciLog() { return CommandLog; }
void ClearMciLog() { CommandLog.clear(); }

}  // namespace platform_testing
