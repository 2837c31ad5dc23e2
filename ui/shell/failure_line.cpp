/*
 * Puts the player's present failure into words at each call. Nothing is kept, so the line is empty
 * again as soon as Player.failure returns to None.
 */
#include "ui/shell/failure_line.h"

#include "player/player_commands.h"

namespace {

const char* ReasonText(FailReason why) {
  switch (why) {
    case FailReason::Missing:
      return "文件不存在";
    case FailReason::Unreachable:
      return "无法连接";
    case FailReason::Unsupported:
      return "格式不支持";
    case FailReason::None:
      break;
  }
  return "";
}

}  // namespace

std::string FailureLine() {
  if (Player.failure == FailReason::None) return {};
  return std::string("无法播放：") + ReasonText(Player.failure);
}
