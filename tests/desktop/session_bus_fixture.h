// A private session bus (dbus-daemon) for one test process, a client
// connection to it, and a window on the headless display that records the
// media commands the bus thread posts to it.
#pragma once
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "desktop/media_controls.h"
#include "platform/testing/testing.h"
#include "platform/win32.h"

namespace test_fixture {

// The default comparison lets tests compare whole lists of commands and recognise a marker such as
// {0, 0}.
struct PostedCommand {
  WPARAM command;
  LPARAM argument;
  bool operator==(const PostedCommand&) const = default;
};
// Filled by RecorderProc while the test pumps messages, so a command shows up here only after a
// pump. It is shared by the process, and tests clear it themselves.
inline std::vector<PostedCommand> Posted;

inline LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MEDIA_COMMAND) {
    Posted.push_back({wParam, lParam});
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The result of registering the class is not looked at, so a repeated call goes on to create
// another window of that class. The window is not shown; it only has to receive messages.
inline HWND CommandRecorder() {
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = RecorderProc;
  wc.lpszClassName = "MediaCommandRecorder";
  RegisterClassExA(&wc);
  return CreateWindowExA(0, "MediaCommandRecorder", "main", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

// Runs the headless loop until `done` holds or two seconds pass.
template <typename Condition>
bool PumpUntil(Condition done) {
  return platform_testing::PumpUntil(done, 2000);
}

class SessionBus {
 public:
  // The daemon forks into the background, so pclose returns while it goes on running. It prints
  // its address first and its pid second, and the reads follow that order. On failure the address
  // stays empty, the pid 0 and the client null, which the suites check through Client().
  SessionBus() {
    FILE* out = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
    char line[512] = {};
    if (out && fgets(line, sizeof line, out)) address_ = Trim(line);
    if (out && fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    if (out) pclose(out);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    // The first flag makes this the client's side of the authentication; the second registers with
    // the daemon, without which the connection could not use bus names.
    auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    if (!address_.empty()) {
      client_ = g_dbus_connection_new_for_address_sync(address_.c_str(), flags, nullptr, nullptr, nullptr);
    }
  }
  ~SessionBus() {
    if (client_) g_dbus_connection_close_sync(client_, nullptr, nullptr);
    g_clear_object(&client_);
    // The check matters: kill with pid 0 would signal the whole process group of the test.
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  GDBusConnection* Client() const { return client_; }
  int DaemonPid() const { return pid_; }

  // A method call to the player; the reply, or null with the error's text in `error`.
  GVariant* Call(const char* interface, const char* method, GVariant* parameters,
                 std::string* error = nullptr) {
    GError* failure = nullptr;
    // The caller owns the reply. Floating parameters are taken over by the call, and an unanswered
    // call ends after 2000 ms.
    GVariant* reply = g_dbus_connection_call_sync(client_, "org.mpris.MediaPlayer2.sonabri",
                                                  "/org/mpris/MediaPlayer2", interface, method, parameters,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &failure);
    if (failure && error) *error = failure->message;
    g_clear_error(&failure);
    return reply;
  }
  // A property of the player (the variant inside the reply), or null.
  GVariant* Get(const char* interface, const char* name) {
    GVariant* reply = Call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // This gives a reference of its own to the inner value, so the reply can be released and the
    // caller unrefs only the value.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }
  // Asks the daemon and not the player, so it also works before the player can answer. A failed
  // call counts as not on the bus.
  bool PlayerOnBus() {
    GVariant* reply = g_dbus_connection_call_sync(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.mpris.MediaPlayer2.sonabri"),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    // It has to be a gboolean: "(b)" writes one, and that is wider than a C++ bool.
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    return owned;
  }

 private:
  // fgets keeps the newline, which would otherwise become part of the address.
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  }
  std::string address_;
  int pid_ = 0;
  GDBusConnection* client_ = nullptr;
};

}  // namespace test_fixture
