// The claim on the session and the hand-over of a later start's arguments. On
// the bus the claim is the media-player name, asked for with RequestName on a
// connection of the start-up's own; the media controls publish on it later
// (desktop/instance_bus.h). Beside it, or alone without a bus, a socket bound
// in a private folder of $XDG_RUNTIME_DIR, a lock file keeping two starts from
// both taking a stale one away. A thread of its own waits on each for later starts.
#include "desktop/single_instance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "desktop/handed_arguments.h"
#include "desktop/instance_bus.h"

namespace {

constexpr char BusName[] = "org.mpris.MediaPlayer2.sonabri";
constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char InstanceInterface[] = "org.sonabri.Sonabri.Instance";
constexpr char Introspection[] = R"(<node>
  <interface name="org.sonabri.Sonabri.Instance">
    <method name="Open"><arg direction="in" name="Arguments" type="as"/></method>
  </interface>
</node>)";

// Each wait of a start: for the bus, a running player or the lock.
constexpr int WaitLimitMs = 1000;
// The most one hand-over over the socket may carry: the words and their ends.
constexpr size_t MessageLimit = HandedWordLimit * (HandedWordBytes + 1);

// --- to the GUI thread ---

std::mutex HandOverLock;
HWND HandOverTarget = nullptr;                  // under HandOverLock
std::vector<std::vector<std::string>> Waiting;  // under HandOverLock: came before the target

void PostHandOver(HWND target, std::vector<std::string> words) {
  auto* handed = new std::vector<std::string>(std::move(words));
  if (!PostMessageA(target, WM_HANDED_ARGUMENTS, 0, reinterpret_cast<LPARAM>(handed))) delete handed;
}

void HandOver(std::vector<std::string> words) {
  std::lock_guard<std::mutex> lock(HandOverLock);
  if (HandOverTarget)
    PostHandOver(HandOverTarget, std::move(words));
  else
    Waiting.push_back(std::move(words));
}

// --- the bus ---

// Written at start-up before any thread that reads it starts.
struct InstanceBus {
  GDBusConnection* connection = nullptr;
  GMainContext* context = nullptr;  // the Open calls are answered here, on `thread`
  GMainLoop* loop = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint object = 0;
  std::thread thread;
};
InstanceBus* Claimed = nullptr;

void OpenCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  std::vector<std::string> words;
  GVariant* list = g_variant_get_child_value(parameters, 0);
  gsize count = 0;
  const gchar** strings = g_variant_get_strv(list, &count);
  if (count <= HandedWordLimit) words.assign(strings, strings + count);
  g_free(strings);
  g_variant_unref(list);
  if (std::strcmp(method, "Open") != 0 || count > HandedWordLimit || !ValidHandedArguments(words)) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "Only --subscribe URL, feed:// and podcast:// are taken");
    return;
  }
  HandOver(std::move(words));
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable InstanceVTable = {OpenCall, nullptr, nullptr, {}};

struct Connecting {
  GDBusConnection* connection = nullptr;
  bool done = false;
  bool late = false;
};

void ConnectDone(GObject*, GAsyncResult* result, gpointer data) {
  auto* connecting = static_cast<Connecting*>(data);
  connecting->connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  connecting->done = true;
}

gboolean ConnectTooLate(gpointer data) {
  static_cast<Connecting*>(data)->late = true;
  return G_SOURCE_REMOVE;
}

// A bus that takes the connection and never answers is given up after the
// limit; what the attempt uses is left to the process's end, since its answer
// may still come.
GDBusConnection* ConnectWithin(const char* address) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  auto* connecting = new Connecting;
  GCancellable* cancel = g_cancellable_new();
  GSource* limit = g_timeout_source_new(WaitLimitMs);
  g_source_set_callback(limit, ConnectTooLate, connecting, nullptr);
  g_source_attach(limit, context);
  auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  g_dbus_connection_new_for_address(address, flags, nullptr, cancel, ConnectDone, connecting);
  while (!connecting->done && !connecting->late) g_main_context_iteration(context, TRUE);
  g_source_destroy(limit);
  g_source_unref(limit);
  g_main_context_pop_thread_default(context);
  if (!connecting->done) {
    g_cancellable_cancel(cancel);
    return nullptr;
  }
  GDBusConnection* connection = connecting->connection;
  delete connecting;
  g_object_unref(cancel);
  g_main_context_unref(context);
  if (connection) g_dbus_connection_set_exit_on_close(connection, FALSE);
  return connection;
}

void RunInstanceLoop(InstanceBus* bus) {
  g_main_context_push_thread_default(bus->context);
  g_main_loop_run(bus->loop);
  g_main_context_pop_thread_default(bus->context);
}

gboolean QuitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

void FreeBus(InstanceBus* bus) {
  g_dbus_connection_unregister_object(bus->connection, bus->object);
  g_dbus_node_info_unref(bus->node);
  g_main_loop_unref(bus->loop);
  g_main_context_unref(bus->context);
  g_object_unref(bus->connection);
  delete bus;
}

bool HandOverOnBus(GDBusConnection* connection, const std::vector<std::string>& words) {
  std::vector<const char*> strings;
  for (const std::string& word : words) strings.push_back(word.c_str());
  GVariant* list = g_variant_new_strv(strings.data(), static_cast<gssize>(strings.size()));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(connection, BusName, ObjectPath, InstanceInterface, "Open",
                                                g_variant_new("(@as)", list), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                WaitLimitMs, nullptr, &error);
  if (!reply) {
    std::fprintf(stderr, "sonabri: the running player did not take the start (%s); running on its own\n",
                 error ? error->message : "no answer");
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

enum class BusAnswer { Owned, HandedOver, OwnerSilent, NoBus };

BusAnswer ClaimOnBus(const std::vector<std::string>& words) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return BusAnswer::NoBus;
  GDBusConnection* connection = ConnectWithin(address);
  if (!connection) return BusAnswer::NoBus;
  auto* bus = new InstanceBus;
  bus->connection = connection;
  bus->context = g_main_context_new();
  bus->loop = g_main_loop_new(bus->context, FALSE);
  bus->node = g_dbus_node_info_new_for_xml(Introspection, nullptr);
  // In place before the name is asked for: a start that finds the name finds the method.
  g_main_context_push_thread_default(bus->context);
  bus->object = g_dbus_connection_register_object(connection, ObjectPath, bus->node->interfaces[0],
                                                  &InstanceVTable, nullptr, nullptr, nullptr);
  g_main_context_pop_thread_default(bus->context);
  constexpr guint32 DoNotQueue = 4;
  constexpr guint32 PrimaryOwner = 1, Exists = 3;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", BusName, DoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, WaitLimitMs,
      nullptr, nullptr);
  guint32 answer = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
  }
  if (answer == PrimaryOwner) {
    bus->thread = std::thread(RunInstanceLoop, bus);
    Claimed = bus;
    return BusAnswer::Owned;
  }
  BusAnswer result = BusAnswer::NoBus;
  if (answer == Exists)
    result = HandOverOnBus(connection, words) ? BusAnswer::HandedOver : BusAnswer::OwnerSilent;
  FreeBus(bus);
  return result;
}

void ReleaseBus() {
  if (!Claimed) return;
  g_main_context_invoke(Claimed->context, QuitLoop, Claimed->loop);
  Claimed->thread.join();
  FreeBus(Claimed);
  Claimed = nullptr;
}

// --- the socket ---

struct InstanceSocket {
  int listener = -1;
  int wake = -1;  // an eventfd: the program ends
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::thread thread;
};
InstanceSocket* Listening = nullptr;

bool SameUser(int fd) {
  ucred peer = {};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// No peer holds a start or the listening thread longer than this.
void LimitWaits(int fd) {
  timeval limit = {WaitLimitMs / 1000, (WaitLimitMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool SendAll(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer shuts its side; false past the limit, on a time-out or an error.
bool ReceiveMessage(int fd, std::string& message) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || message.size() + static_cast<size_t>(n) > MessageLimit) return false;
    message.append(buffer, static_cast<size_t>(n));
  }
}

// The words, each ended by a NUL.
std::string Encode(const std::vector<std::string>& words) {
  std::string message;
  for (const std::string& word : words) message.append(word).push_back('\0');
  return message;
}

bool Decode(const std::string& message, std::vector<std::string>& words) {
  if (!message.empty() && message.back() != '\0') return false;
  for (size_t at = 0; at < message.size();) {
    const size_t end = message.find('\0', at);
    words.push_back(message.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

void Answer(int peer) {
  if (!SameUser(peer)) return;
  LimitWaits(peer);
  std::string message;
  std::vector<std::string> words;
  if (!ReceiveMessage(peer, message) || !Decode(message, words) || !ValidHandedArguments(words)) {
    SendAll(peer, "no");
    return;
  }
  HandOver(std::move(words));
  SendAll(peer, "ok");
}

void Listen(InstanceSocket* socket) {
  pollfd waits[2] = {{socket->listener, POLLIN, 0}, {socket->wake, POLLIN, 0}};
  for (;;) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents) return;
    const int peer = accept4(socket->listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) continue;
    Answer(peer);
    close(peer);
  }
}

bool AddressOf(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// False with errno as bind left it.
bool BindAndListen(const std::string& path) {
  sockaddr_un address;
  AddressOf(path, address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    const int failure = errno;
    close(fd);
    errno = failure;
    return false;
  }
  auto* listening = new InstanceSocket;
  listening->listener = fd;
  listening->wake = eventfd(0, EFD_CLOEXEC);
  listening->path = path;
  struct stat bound = {};
  if (stat(path.c_str(), &bound) == 0) {
    listening->device = bound.st_dev;
    listening->inode = bound.st_ino;
  }
  listening->thread = std::thread(Listen, listening);
  Listening = listening;
  return true;
}

enum class Reached { Taken, Stale, Silent };

Reached HandOverBySocket(const std::string& path, const std::vector<std::string>& words) {
  sockaddr_un address;
  AddressOf(path, address);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Reached::Silent;
  LimitWaits(fd);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int failure = errno;
    close(fd);
    // No one listens: the socket of a player that crashed.
    return failure == ECONNREFUSED || failure == ENOENT ? Reached::Stale : Reached::Silent;
  }
  char answer[2] = {};
  const bool taken = SameUser(fd) && SendAll(fd, Encode(words)) && shutdown(fd, SHUT_WR) == 0 &&
                     recv(fd, answer, sizeof answer, MSG_WAITALL) == 2 && std::memcmp(answer, "ok", 2) == 0;
  close(fd);
  return taken ? Reached::Taken : Reached::Silent;
}

// Held only while a start decides, so a stale socket is taken away once.
bool LockWithin(int fd) {
  for (int waited = 0; waited < WaitLimitMs; waited += 20) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    usleep(20 * 1000);
  }
  return false;
}

InstanceClaim ClaimBySocket(const std::vector<std::string>& words) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return InstanceClaim::Alone;
  const std::string folder = std::string(runtime) + "/sonabri";
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return InstanceClaim::Alone;
  struct stat made = {};
  if (lstat(folder.c_str(), &made) != 0 || !S_ISDIR(made.st_mode) || made.st_uid != getuid() ||
      (made.st_mode & 077) != 0) {
    std::fprintf(stderr, "sonabri: %s is not a private folder of this user; running on its own\n",
                 folder.c_str());
    return InstanceClaim::Alone;
  }
  const std::string path = folder + "/player.socket";
  sockaddr_un address;
  if (!AddressOf(path, address)) return InstanceClaim::Alone;
  const int lock = open((folder + "/player.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return InstanceClaim::Alone;
  InstanceClaim claim = InstanceClaim::Alone;
  if (LockWithin(lock)) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (BindAndListen(path)) {
        claim = InstanceClaim::First;
        break;
      }
      if (errno != EADDRINUSE) break;
      const Reached reached = HandOverBySocket(path, words);
      if (reached == Reached::Taken) claim = InstanceClaim::HandedOver;
      if (reached != Reached::Stale) break;
      unlink(path.c_str());
    }
  }
  close(lock);
  return claim;
}

void ReleaseSocket() {
  if (!Listening) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = write(Listening->wake, &one, sizeof one);
  Listening->thread.join();
  close(Listening->listener);
  // Only our own socket: a later player may have bound the path since.
  struct stat now = {};
  if (stat(Listening->path.c_str(), &now) == 0 && now.st_dev == Listening->device &&
      now.st_ino == Listening->inode)
    unlink(Listening->path.c_str());
  close(Listening->wake);
  delete Listening;
  Listening = nullptr;
}

}  // namespace

InstanceClaim ClaimPlayerInstance(const std::vector<std::string>& arguments) {
  const BusAnswer onBus = ClaimOnBus(arguments);
  if (onBus == BusAnswer::HandedOver) return InstanceClaim::HandedOver;
  InstanceClaim claim = InstanceClaim::Alone;
  if (onBus != BusAnswer::OwnerSilent) {
    // The socket as well: a start that cannot reach the bus (slow or stopped) finds the
    // player there, and a player that took the socket while the bus was stopped keeps the session.
    claim = ClaimBySocket(arguments);
    if (claim == InstanceClaim::HandedOver) {
      ReleaseBus();
      return claim;
    }
    if (onBus == BusAnswer::Owned) claim = InstanceClaim::First;
  }
  // A player's own arguments take the road of a later start's.
  if (!arguments.empty()) HandOver(arguments);
  return claim;
}

void ReceiveHandedArguments(HWND target) {
  std::lock_guard<std::mutex> lock(HandOverLock);
  HandOverTarget = target;
  for (std::vector<std::string>& words : Waiting) PostHandOver(target, std::move(words));
  Waiting.clear();
}

void ReleasePlayerInstance() {
  {
    std::lock_guard<std::mutex> lock(HandOverLock);
    HandOverTarget = nullptr;
    Waiting.clear();
  }
  ReleaseBus();
  ReleaseSocket();
}

GDBusConnection* ClaimedSessionBus() {
  return Claimed ? static_cast<GDBusConnection*>(g_object_ref(Claimed->connection)) : nullptr;
}
