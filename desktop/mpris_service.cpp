// MPRIS 2 over GDBus, on a GLib main context run by a thread of its own. The
// bus thread owns its copy of the player's state (the last MediaSnapshot the
// GUI thread handed over) and answers every property from it; methods become
// WM_MEDIA_COMMAND messages posted to the main window.
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "base/app_identity.h"
#include "desktop/instance_bus.h"
#include "desktop/media_controls.h"
#include "desktop/media_snapshot.h"
#include "player/player_events.h"
#include "player/podcasts.h"

namespace {

constexpr char BusName[] = "org.mpris.MediaPlayer2.sonabri";
constexpr char ObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char RootInterface[] = "org.mpris.MediaPlayer2";
constexpr char PlayerInterface[] = "org.mpris.MediaPlayer2.Player";
constexpr char NoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// GDBus checks incoming calls and property access against this description before the handlers
// below run, so their argument types can be relied on. Publish picks the interfaces by position:
// the root one must stay first and the player one second.
constexpr char Introspection[] = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Shuffle" type="b" access="readwrite"/>
  </interface>
</node>)";

// A bus that takes the connection but never answers gives no media controls.
constexpr guint ConnectLimitSeconds = 5;
// Ending the program waits no longer for the bus thread: a frozen bus would hold it.
constexpr auto StopLimit = std::chrono::seconds(1);

// Set once before the thread starts, read by both threads afterwards.
struct Bus {
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  HWND target = nullptr;
  // A copy, so the bus thread does not depend on the environment's own string.
  std::string address;
  GCancellable* connecting = nullptr;  // cancelled by the time limit or a stop
  GSource* connectLimit = nullptr;     // bus thread only
  std::thread thread;
  std::promise<void> ended;  // set as the bus thread returns
  // Must stay declared after the promise, because members are initialised in declaration order.
  std::future<void> endedSeen = ended.get_future();
  std::atomic<bool> running{false};  // false again once the bus is known to be missing
};
// Created and released by StartMediaControls and StopMediaControls; null means there are no media
// controls. The bus thread reaches it through Post to find the target window.
std::unique_ptr<Bus> TheBus;

// Bus thread only.
struct BusState {
  GDBusConnection* connection = nullptr;
  // Answers property reads and is also the old side of the comparison when the next snapshot
  // arrives.
  MediaSnapshot shown;
};
BusState Shown;

uint64_t SeekCount = 0;  // GUI thread

// Song 42 becomes /org/sonabri/Sonabri/track/42. SetPosition compares against the same string, so
// clients must send back the id they read from the metadata.
std::string TrackPath(int64_t songId) {
  return songId == 0 ? NoTrack : "/org/sonabri/Sonabri/track/" + std::to_string(songId);
}

// Posting only queues the message, so the bus thread never waits for the GUI thread, and a D-Bus
// caller may get its reply before the player has acted.
void Post(MediaCommand command, LPARAM argument = 0) {
  PostMessageA(TheBus->target, WM_MEDIA_COMMAND, command, argument);
}

// --- properties ---

GVariant* Metadata(const MediaSnapshot& s) {
  // Without a song the dictionary holds just the NoTrack id. Length, art and lyrics are left out
  // when unknown rather than sent as zero or empty text. The result is a floating variant, whose
  // reference the receiver takes over.
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(TrackPath(s.songId).c_str()));
  if (s.songId != 0) {
    g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(s.title.c_str()));
    // The xesam:artist field is a list of strings, so even a single artist goes in an array.
    const char* artists[] = {s.artist.c_str(), nullptr};
    g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    g_variant_builder_add(&b, "{sv}", "xesam:album", g_variant_new_string(s.album.c_str()));
    if (s.lengthUs > 0) g_variant_builder_add(&b, "{sv}", "mpris:length", g_variant_new_int64(s.lengthUs));
    if (!s.artUrl.empty())
      g_variant_builder_add(&b, "{sv}", "mpris:artUrl", g_variant_new_string(s.artUrl.c_str()));
    if (!s.lyrics.empty())
      g_variant_builder_add(&b, "{sv}", "xesam:asText", g_variant_new_string(s.lyrics.c_str()));
  }
  return g_variant_builder_end(&b);
}

GVariant* NoStrings() { return g_variant_new_strv(nullptr, 0); }

GVariant* RootProperty(const std::string& name) {
  if (name == "CanQuit" || name == "CanRaise") return g_variant_new_boolean(TRUE);
  if (name == "HasTrackList") return g_variant_new_boolean(FALSE);
  if (name == "Identity") return g_variant_new_string("Sonabri");
  if (name == "DesktopEntry") return g_variant_new_string(AppId);  // the desktop entry's id
  if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return NoStrings();
  return nullptr;
}

// Serves both property reads and the change signal, so the two cannot format a value differently.
// A null result means an unknown name.
GVariant* PlayerProperty(const std::string& name, const MediaSnapshot& s) {
  if (name == "PlaybackStatus") return g_variant_new_string(s.status.c_str());
  if (name == "Rate") return g_variant_new_double(s.rate);
  // Speeds are kept in thousandths, so 1500 would be a rate of 1.5. For a song both limits are
  // 1.0, which tells clients that the rate is fixed.
  if (name == "MinimumRate") return g_variant_new_double(s.episode ? MinEpisodeSpeed / 1000.0 : 1.0);
  if (name == "MaximumRate") return g_variant_new_double(s.episode ? MaxEpisodeSpeed / 1000.0 : 1.0);
  if (name == "Metadata") return Metadata(s);
  if (name == "Volume") return g_variant_new_double(s.volume);
  // Worked out at the moment of asking: a snapshot taken at 10 s while playing at rate 1.0 answers
  // 12 s two seconds later, without a new one from the GUI thread.
  if (name == "Position") return g_variant_new_int64(PositionAt(s, g_get_monotonic_time()));
  if (name == "CanGoNext") return g_variant_new_boolean(s.canGoNext);
  if (name == "CanGoPrevious") return g_variant_new_boolean(s.canGoPrevious);
  if (name == "CanPlay") return g_variant_new_boolean(s.canPlay);
  if (name == "CanPause") return g_variant_new_boolean(s.canPause);
  if (name == "CanSeek") return g_variant_new_boolean(s.canSeek);
  if (name == "CanControl") return g_variant_new_boolean(TRUE);
  if (name == "LoopStatus") return g_variant_new_string(s.loopStatus.c_str());
  if (name == "Shuffle") return g_variant_new_boolean(s.shuffle);
  return nullptr;
}

GVariant* GetProperty(GDBusConnection*, const char*, const char*, const char* interface, const char* name,
                      GError** error, gpointer) {
  // Shown needs no lock here: GDBus calls these handlers on the main context that was the thread's
  // default at registration, which is the bus thread's.
  GVariant* value =
      std::string(interface) == RootInterface ? RootProperty(name) : PlayerProperty(name, Shown.shown);
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
  return value;
}

// TRUE only means the request was posted. The property keeps its old value until a snapshot brings
// the new one back.
gboolean SetLoopStatus(const std::string& status, GError** error) {
  if (status == "None") {
    Post(MediaSetLoopStatus, LoopNone);
  } else if (status == "Playlist") {
    Post(MediaSetLoopStatus, LoopPlaylist);
  } else if (status == "Track") {
    Post(MediaSetLoopStatus, LoopTrack);
  } else {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No loop status %s", status.c_str());
    return FALSE;
  }
  return TRUE;
}

gboolean SetProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                     GVariant* value, GError** error, gpointer) {
  const std::string property = name;
  if (property == "Volume") {
    const double volume = g_variant_get_double(value);
    // Clamped first, then turned into thousandths: 0.256 posts 256 and 1.7 posts 1000. NaN and
    // infinities must be caught before the conversion; they change nothing, yet the write still
    // succeeds.
    if (std::isfinite(volume)) Post(MediaSetVolume, std::lround(std::clamp(volume, 0.0, 1.0) * 1000));
    return TRUE;
  }
  if (property == "Rate") return TRUE;  // the speed is chosen on the podcasts page; a write is ignored
  if (property == "LoopStatus") return SetLoopStatus(g_variant_get_string(value, nullptr), error);
  if (property == "Shuffle") {
    Post(MediaSetShuffle, g_variant_get_boolean(value) ? 1 : 0);
    return TRUE;
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", name);
  return FALSE;
}

// --- methods ---

void PlayerMethod(const std::string& method, GVariant* parameters) {
  if (method == "Next")
    Post(MediaNext);
  else if (method == "Previous")
    Post(MediaPrevious);
  else if (method == "Pause")
    Post(MediaPause);
  else if (method == "PlayPause")
    Post(MediaPlayPause);
  else if (method == "Stop")
    Post(MediaStop);
  else if (method == "Play")
    Post(MediaPlay);
  else if (method == "Seek") {
    gint64 offsetUs = 0;
    g_variant_get(parameters, "(x)", &offsetUs);
    // Microseconds become milliseconds, rounded toward zero: 2500000 posts 2500 and -1500 posts
    // -1. A negative offset seeks backwards.
    Post(MediaSeek, offsetUs / 1000);
  } else if (method == "SetPosition") {
    const char* track = nullptr;
    gint64 positionUs = 0;
    // The & borrows the path from the parameters instead of copying it, so it must not be freed or
    // kept beyond this call.
    g_variant_get(parameters, "(&ox)", &track, &positionUs);
    // A position for another song than the one shown is stale: ignored.
    const MediaSnapshot& s = Shown.shown;
    // The position must also lie within the song: with a length of 215000000, 215000000 is taken
    // and 215000001 is ignored. The caller gets an ordinary reply either way.
    if (s.songId != 0 && TrackPath(s.songId) == track && positionUs >= 0 && positionUs <= s.lengthUs) {
      Post(MediaSetPosition, positionUs / 1000);
    }
  }
}

void MethodCall(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (std::string(interface) == RootInterface) {
    // The root interface declares only Raise and Quit, so whatever is not Raise quits the player.
    // A further method in the introspection needs its own branch here.
    Post(name == "Raise" ? MediaRaise : MediaQuit);
  } else if (name == "OpenUri") {
    // An invocation must be answered exactly once, hence the return after this error instead of
    // falling through to the empty reply below.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                          "The player opens no addresses");
    return;
  } else {
    PlayerMethod(name, parameters);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable VTable = {MethodCall, GetProperty, SetProperty, {}};

// --- state handed over from the GUI thread ---

void EmitPropertiesChanged(const MediaSnapshot& old, const MediaSnapshot& now) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  bool any = false;
  // The value is built only for a property that differs. Position is not among those compared, as
  // it moves all the time while playing; jumps are announced by Seeked in ShowSnapshot.
  auto add = [&](const char* name, bool differs) {
    if (!differs) return;
    g_variant_builder_add(&changed, "{sv}", name, PlayerProperty(name, now));
    any = true;
  };
  add("PlaybackStatus", old.status != now.status);
  // Metadata is a single property, so a change in any of its fields, such as lyrics arriving late,
  // sends the whole dictionary again.
  add("Metadata", old.songId != now.songId || old.title != now.title || old.artist != now.artist ||
                      old.album != now.album || old.artUrl != now.artUrl || old.lyrics != now.lyrics ||
                      old.lengthUs != now.lengthUs);
  add("Volume", old.volume != now.volume);
  add("Rate", old.rate != now.rate);
  add("CanGoNext", old.canGoNext != now.canGoNext);
  add("CanGoPrevious", old.canGoPrevious != now.canGoPrevious);
  add("CanPlay", old.canPlay != now.canPlay);
  add("CanPause", old.canPause != now.canPause);
  add("CanSeek", old.canSeek != now.canSeek);
  add("LoopStatus", old.loopStatus != now.loopStatus);
  add("Shuffle", old.shuffle != now.shuffle);
  GVariant* changedValues = g_variant_builder_end(&changed);
  if (!any) {
    // The finished variant is still floating and nobody will take it over, so it is sunk and then
    // released; otherwise it would leak on every snapshot without changes.
    g_variant_unref(g_variant_ref_sink(changedValues));
    return;
  }
  // A null destination broadcasts to all listeners. The @ in the format takes a ready-made variant
  // and its floating reference; the last array, of properties changed without a value, stays
  // empty.
  g_dbus_connection_emit_signal(
      Shown.connection, nullptr, ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
      g_variant_new("(s@a{sv}@as)", PlayerInterface, changedValues, g_variant_new_strv(nullptr, 0)), nullptr);
}

gboolean ShowSnapshot(gpointer data) {
  // Runs on the bus thread. Before the connection exists the snapshot is merely stored, so Publish
  // starts out with the latest state.
  const MediaSnapshot& now = *static_cast<MediaSnapshot*>(data);
  if (Shown.connection) {
    EmitPropertiesChanged(Shown.shown, now);
    // The counter makes a jump count once: going from 3 to 4 sends Seeked, and later snapshots
    // that still carry 4 do not.
    if (now.seeks != Shown.shown.seeks) {
      g_dbus_connection_emit_signal(Shown.connection, nullptr, ObjectPath, PlayerInterface, "Seeked",
                                    g_variant_new("(x)", PositionAt(now, g_get_monotonic_time())), nullptr);
    }
  }
  // Comes last, since both comparisons above need the previous state.
  Shown.shown = now;
  return G_SOURCE_REMOVE;
}

void FreeSnapshot(gpointer data) { delete static_cast<MediaSnapshot*>(data); }

gboolean QuitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// --- the bus thread ---

gboolean GiveUpConnecting(gpointer data) {
  auto* bus = static_cast<Bus*>(data);
  // Clearing running stops further snapshots from being taken. The Bus itself stays until
  // StopMediaControls, which still has to join the thread.
  g_cancellable_cancel(bus->connecting);
  bus->running = false;
  g_main_loop_quit(bus->loop);
  return G_SOURCE_REMOVE;
}

// A second player on the same desktop takes a name of its own.
void NameLost(GDBusConnection* connection, const char* name, gpointer) {
  if (!connection || std::string(name) != BusName) return;
  // For process 4321 the name is org.mpris.MediaPlayer2.sonabri.instance4321. This claim has no
  // handler for losing the name, so there is no second fallback.
  const std::string instance = std::string(BusName) + ".instance" + std::to_string(getpid());
  g_bus_own_name_on_connection(connection, instance.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                               nullptr, nullptr);
}

// What the bus thread keeps of its connection to let go of it.
struct Registration {
  GDBusNodeInfo* node = nullptr;
  guint root = 0, player = 0, owner = 0;
};
Registration Registered;

// The interfaces and the name; on the start-up's connection the name is already its own.
void Publish(GDBusConnection* connection) {
  // Takes over the caller's reference, which LeaveBus drops at the end.
  Shown.connection = connection;
  // With exit-on-close set, GIO would end the whole player when the bus goes away.
  g_dbus_connection_set_exit_on_close(Shown.connection, FALSE);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(Introspection, nullptr);
  Registered.node = node;
  // Both objects are registered before the name is requested, so a client that reacts to the name
  // finds them in place.
  Registered.root = g_dbus_connection_register_object(Shown.connection, ObjectPath, node->interfaces[0],
                                                      &VTable, nullptr, nullptr, nullptr);
  Registered.player = g_dbus_connection_register_object(Shown.connection, ObjectPath, node->interfaces[1],
                                                        &VTable, nullptr, nullptr, nullptr);
  // Without queueing, a name that another connection holds is reported as lost at once, and
  // NameLost picks a different one.
  Registered.owner = g_bus_own_name_on_connection(
      Shown.connection, BusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, nullptr, NameLost, nullptr, nullptr);
}

void Connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* bus = static_cast<Bus*>(data);
  // Destroying only detaches the timer. RunBus still holds its reference and destroys it again
  // after the loop, which has no further effect.
  g_source_destroy(bus->connectLimit);
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, nullptr);
  if (!connection) {  // refused, failed or given up
    bus->running = false;
    g_main_loop_quit(bus->loop);
    return;
  }
  Publish(connection);
}

// The connection is closed before the name is let go, so no call waits on a
// bus that stopped answering: the bus drops the names of a closed connection.
void LeaveBus() {
  if (!Shown.connection) return;
  g_dbus_connection_unregister_object(Shown.connection, Registered.player);
  g_dbus_connection_unregister_object(Shown.connection, Registered.root);
  g_dbus_connection_close_sync(Shown.connection, nullptr, nullptr);
  g_bus_unown_name(Registered.owner);
  g_dbus_node_info_unref(Registered.node);
  Registered = Registration{};
  g_clear_object(&Shown.connection);
}

// The connection is made on the bus thread's loop, so a stop or the time limit ends a wait for it.
void RunBus(Bus* bus) {
  // Has to come before any GDBus call: connection results, method calls and name events are
  // delivered to the context that is the thread's default at that time.
  g_main_context_push_thread_default(bus->context);
  // The message-bus flag makes GIO send the initial Hello, without which a bus gives the
  // connection no unique name and accepts no other calls.
  auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  bus->connectLimit = g_timeout_source_new_seconds(ConnectLimitSeconds);
  g_source_set_callback(bus->connectLimit, GiveUpConnecting, bus, nullptr);
  g_source_attach(bus->connectLimit, bus->context);
  // The start-up's claim holds the name on a connection of its own: the name can only be published there.
  if (GDBusConnection* claimed = ClaimedSessionBus()) {
    g_source_destroy(bus->connectLimit);
    Publish(claimed);
  } else {
    g_dbus_connection_new_for_address(bus->address.c_str(), flags, nullptr, bus->connecting, Connected, bus);
  }
  // Returns after QuitLoop, after GiveUpConnecting or when Connected finds no connection; all
  // three go through the same clean-up below.
  g_main_loop_run(bus->loop);
  g_source_destroy(bus->connectLimit);
  g_source_unref(bus->connectLimit);
  g_cancellable_cancel(bus->connecting);
  LeaveBus();
  g_main_context_pop_thread_default(bus->context);
  // Must remain the last use of the Bus, because StopMediaControls goes on to join and free it
  // once this is seen.
  bus->ended.set_value();
}

}  // namespace

// Only the bus the session names: with none, libdbus and GIO would launch
// one that outlives the player.
static void MprisFollowsPlayer(PlayerEvents events) { PublishPlayerState((events & EventSeeked) != 0); }

void StartMediaControls(HWND mainWindow) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A second start while one is active does nothing, and an empty address counts as none.
  if (TheBus || !address || !*address) return;
  TheBus = std::make_unique<Bus>();
  TheBus->context = g_main_context_new();
  TheBus->loop = g_main_loop_new(TheBus->context, FALSE);
  TheBus->target = mainWindow;
  TheBus->address = address;
  TheBus->connecting = g_cancellable_new();
  // Set before the thread starts, or a quick connection failure that clears it could be
  // overwritten with true.
  TheBus->running = true;
  TheBus->thread = std::thread(RunBus, TheBus.get());
  SubscribePlayer(EventPlayback | EventPodcasts, MprisFollowsPlayer);
  // Hands over a first snapshot now, so that properties have real values without waiting for a
  // player event.
  PublishPlayerState();
}

// A bus thread still held by the bus after StopLimit is left to the process's
// end, with what it uses.
void StopMediaControls() {
  if (!TheBus) return;
  // First of all, so that no player event publishes to a bus that is being taken down.
  UnsubscribePlayer(MprisFollowsPlayer);
  g_cancellable_cancel(TheBus->connecting);
  // Queued on the context rather than calling quit directly: a quit issued before the loop has
  // begun to run would be lost, while a queued one waits for it.
  g_main_context_invoke(TheBus->context, QuitLoop, TheBus->loop);
  // The future is there for this wait, since joining a std::thread has no time limit.
  if (TheBus->endedSeen.wait_for(StopLimit) != std::future_status::ready) {
    // Destroying a std::thread that is still joinable terminates the program, so it is detached,
    // and the Bus is released without being deleted because the thread still uses it.
    TheBus->thread.detach();
    [[maybe_unused]] Bus* heldByTheBus = TheBus.release();
    return;
  }
  TheBus->thread.join();
  g_object_unref(TheBus->connecting);
  g_main_loop_unref(TheBus->loop);
  g_main_context_unref(TheBus->context);  // drops snapshots never shown
  TheBus.reset();
  // Possible only after the join, when no other thread reads Shown any more.
  Shown = BusState{};
}

void PublishPlayerState(bool seeked) {
  // Returning early also spares the position query that TakeMediaSnapshot makes to the device.
  if (!TheBus || !TheBus->running) return;
  if (seeked) ++SeekCount;
  auto snapshot = std::make_unique<MediaSnapshot>(TakeMediaSnapshot());
  snapshot->seeks = SeekCount;
  // Ownership passes to the context, which calls FreeSnapshot after ShowSnapshot has run or when
  // the context is destroyed first. Equal priority keeps snapshots in the order they were
  // published.
  g_main_context_invoke_full(TheBus->context, G_PRIORITY_DEFAULT, ShowSnapshot, snapshot.release(),
                             FreeSnapshot);
}
