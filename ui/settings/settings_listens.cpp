// 听歌记录: where listens are sent (listenbrainz.* keys), the user token typed into
// the page's own field (shown as dots only) and kept in the secret store, "验证",
// and the status line, made again on each of the listens' events.
#include <atomic>
#include <string>
#include <thread>

#include "player/player_events.h"
#include "player/scrobble.h"
#include "store/secret_store.h"
#include "store/settings_file.h"
#include "ui/settings/settings_page.h"

namespace {

constexpr char Dot[] = "\xe2\x97\x8f";  // UTF-8 "●"

HWND Watched = nullptr;
bool Typing = false;
std::string Typed;  // never drawn, logged or written but through SetListenToken
// Where a secret goes: asking the bus may wait, so it is asked once off the GUI thread.
std::atomic<int> Place{-1};
bool PlaceAsked = false;
// The texts the rows point at, rebuilt with them.
std::string StatusText, CheckText, KeptText;

void Rebuild() {
  SettingsPageState* state = Watched ? PageState(Watched) : nullptr;
  if (!state) return;
  state->rows = BuildSettingsRows(state->service);
  InvalidateRect(Watched, nullptr, TRUE);
}

void Heard(PlayerEvents) { Rebuild(); }

void AskPlace() {
  if (PlaceAsked) return;
  PlaceAsked = true;
  HWND page = Watched;
  std::thread([page] {
    Place = static_cast<int>(WhereSecretsGo());
    PostMessageA(page, WM_TIMER, ListensPlaceTimer, 0);
  }).detach();
}

std::string CheckLine() {
  const ListenTokenCheck& check = LastListenTokenCheck();
  if (!check.asked) return "";
  if (!check.answered) return "正在验证…";
  if (check.valid) return "用户 " + check.userName;
  return check.message.empty() ? std::string("令牌无效") : check.message;
}

std::string StatusLineNow() {
  const ListenStatus status = ReadListenStatus();
  std::string line = ListenStatusLine(status);
  if (status.tokenRefused) return line + "，" + ListenTokenRefusedText;
  if (!status.lastError.empty()) line += "，" + status.lastError;
  return line;
}

// http or https, a host, and nothing a request line could trip on.
bool IsServerAddress(const std::string& url) {
  const size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || url.size() == scheme || url[scheme] == '/') return false;
  for (const char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) return false;
  }
  return true;
}

// An empty answer goes back to ListenBrainz's own address.
void AskServerAddress(HWND page) {
  char value[512] = {};
  const std::string now = SettingText("listenbrainz.url");
  now.copy(value, sizeof value - 1);
  if (InputBoxA(page, "服务器地址（http:// 或 https://，留空则用 ListenBrainz）", "听歌记录", value,
                sizeof value) != IDOK)
    return;
  std::string url = value;
  while (!url.empty() && url.back() == ' ') url.pop_back();
  while (!url.empty() && url.front() == ' ') url.erase(0, 1);
  if (!url.empty() && !IsServerAddress(url)) {
    MessageBoxA(page, "地址须以 http:// 或 https:// 开头，且不含空格。", "听歌记录", MB_OK);
    return;
  }
  SetSettingText("listenbrainz.url", url);
}

}  // namespace

void AddListensSection(std::vector<SettingsRow>& rows) {
  SettingsRow title;
  title.kind = RowKind::Section;
  title.label = "听歌记录";
  rows.push_back(title);

  SettingsRow on;
  on.kind = RowKind::Check;
  on.label = "提交听歌记录";
  on.key = "listenbrainz.on";
  on.fallback = ListensOn() ? 1 : 0;
  rows.push_back(on);

  SettingsRow server;
  server.kind = RowKind::Info;
  server.label = "服务器地址";
  server.key = "listenbrainz.url";
  server.text = ListenServerUrl();
  server.action = RowAction::EditListenServer;
  rows.push_back(server);

  SettingsRow token;
  token.kind = RowKind::Info;
  token.label = "用户令牌";
  token.action = RowAction::TypeListenToken;
  std::string dots;
  for (size_t i = 0; i < Typed.size(); ++i) dots += Dot;
  // The dots are UTF-8 (the row's text); the prompt is ANSI (its detail).
  if (!Typed.empty()) {
    token.text = dots;
  } else {
    token.detail = Typing ? "请输入令牌，回车保存" : "点此输入新令牌";
  }
  rows.push_back(token);

  SettingsRow kept;
  kept.kind = RowKind::Note;
  KeptText = std::string("令牌保存在") +
             (Place < 0 ? "（查询中）" : SecretPlaceText(static_cast<SecretPlace>(Place.load())));
  kept.detail = KeptText.c_str();
  rows.push_back(kept);

  SettingsRow save;
  save.kind = RowKind::Button;
  save.label = "保存令牌";
  save.action = RowAction::SaveListenToken;
  rows.push_back(save);

  CheckText = CheckLine();
  SettingsRow check;
  check.kind = RowKind::Button;
  check.label = "验证";
  check.action = RowAction::CheckListenToken;
  check.detail = CheckText.c_str();
  rows.push_back(check);

  StatusText = StatusLineNow();
  SettingsRow status;
  status.kind = RowKind::Note;
  status.detail = StatusText.c_str();
  rows.push_back(status);
}

void WatchListens(HWND page) {
  Watched = page;
  SubscribePlayer(EventListens | EventListenToken | EventListenTokenRefused, Heard);
  AskPlace();
}

void UnwatchListens(HWND page) {
  if (Watched != page) return;
  UnsubscribePlayer(Heard);
  Watched = nullptr;
  Typing = false;
  Typed.assign(Typed.size(), '\0');
  Typed.clear();
}

void ListensAction(HWND page, RowAction action) {
  switch (action) {
    case RowAction::None:
      break;
    case RowAction::TypeListenToken:
      Typing = true;
      SetFocus(page);  // the keys come to the page's field
      break;
    case RowAction::SaveListenToken:
      if (Typed.empty()) return;
      SetListenToken(Typed);
      Typed.assign(Typed.size(), '\0');
      Typed.clear();
      Typing = false;
      break;
    case RowAction::EditListenServer:
      AskServerAddress(page);
      break;
    case RowAction::CheckListenToken:
      // The token typed and not yet saved is the one asked about.
      CheckListenToken(Typed);
      break;
    default:
      return;
  }
  Rebuild();
}

bool ListensTyped(HWND page, WPARAM ch) {
  if (!Typing) return false;
  if (ch == '\r') {
    ListensAction(page, RowAction::SaveListenToken);
    return true;
  }
  if (ch == 0x1b) {
    Typed.clear();
    Typing = false;
  } else if (ch == '\b') {
    if (!Typed.empty()) Typed.pop_back();
  } else if (ch > ' ' && ch < 0x7f) {
    Typed += static_cast<char>(ch);  // tokens are printable ASCII
  } else {
    return true;
  }
  Rebuild();
  return true;
}
