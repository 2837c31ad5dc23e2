/*
 * Wraps an HttpReader in a GStreamer source element with a URI handler. SetUri stores the address,
 * Start makes the reader, and Create fills one buffer per call from it until Stop drops it. An
 * address with kPullPrefix sets randomAccess, which offers pull scheduling, asks for the length
 * already in Start and makes reads fill the whole range. Unlock and UnlockStop act on a waiting
 * Create only through the reader's interrupt flag. The C++ state lives inside a GObject instance,
 * so InstanceInit and Finalize construct and destroy it by hand.
 */
#include "platform/mci/http_source.h"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include "platform/mci/http_reader.h"

namespace {

constexpr guint kBlockSize = 16 * 1024;
constexpr char kPullPrefix[] = "sonabri+";

struct SourceState {
  std::string uri;
  std::unique_ptr<HttpReader> reader;  // from start to stop
  bool sizeAnnounced = false;
  bool randomAccess = false;  // downstream may pull at any offset
};

// parent must stay the first member: GObject treats a pointer to the instance as a pointer to its
// base.
struct HttpSource {
  GstBaseSrc parent;
  SourceState state;
};

struct HttpSourceClass {
  GstBaseSrcClass parent_class;
};

GType HttpSourceType();
GstBaseSrcClass* ParentClass = nullptr;

HttpSource* AsSource(gpointer object) {
  return G_TYPE_CHECK_INSTANCE_CAST(object, HttpSourceType(), HttpSource);
}

GstStaticPadTemplate SourcePad =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

gboolean Start(GstBaseSrc* base) {
  SourceState& state = AsSource(base)->state;
  state.reader = std::make_unique<HttpReader>(state.uri);
  state.sizeAnnounced = false;
  // A demuxer that pulls needs the length before it reads: the first answer
  // tells it. Here, before any read of the streaming thread.
  if (state.randomAccess) {
    uint8_t none = 0;
    size_t got = 0;
    // Asking for zero bytes still sends the request and waits for body data, the end or a failure.
    // Nothing is consumed, so the next read at 0 goes on with the same request. The status can be
    // dropped: a failed request stays finished, and a read at 0 reports the failure again.
    state.reader->Read(0, &none, 0, got);
  }
  return TRUE;
}

gboolean Stop(GstBaseSrc* base) {
  AsSource(base)->state.reader.reset();
  return TRUE;
}

gboolean IsSeekable(GstBaseSrc*) { return TRUE; }

gboolean GetSize(GstBaseSrc* base, guint64* size) {
  SourceState& state = AsSource(base)->state;
  if (!state.reader || state.reader->Size() == 0) return FALSE;
  *size = state.reader->Size();
  return TRUE;
}

gboolean Unlock(GstBaseSrc* base) {
  // Wakes a Create waiting in the reader, which then returns GST_FLOW_FLUSHING. The flag stays set
  // until UnlockStop clears it, so data cannot flow again before that.
  if (HttpReader* reader = AsSource(base)->state.reader.get()) reader->Interrupt(true);
  return TRUE;
}

gboolean UnlockStop(GstBaseSrc* base) {
  if (HttpReader* reader = AsSource(base)->state.reader.get()) reader->Interrupt(false);
  return TRUE;
}

// Data arrives in order: downstream is pushed to. At a random-access address
// it may also pull at any offset, each jump a Range request.
gboolean Query(GstBaseSrc* base, GstQuery* query) {
  if (GST_QUERY_TYPE(query) != GST_QUERY_SCHEDULING) {
    return ParentClass->query(base, query);
  }
  gst_query_set_scheduling(query, GST_SCHEDULING_FLAG_SEEKABLE, 1, -1, 0);
  if (AsSource(base)->state.randomAccess) gst_query_add_scheduling_mode(query, GST_PAD_MODE_PULL);
  gst_query_add_scheduling_mode(query, GST_PAD_MODE_PUSH);
  return TRUE;
}

// Once the server has told the length, the parser can answer the duration.
void AnnounceSize(GstBaseSrc* base, SourceState& state) {
  if (state.sizeAnnounced || state.reader->Size() == 0) return;
  state.sizeAnnounced = true;
  // Other threads read the segment under this lock. It must be released before the post, which
  // takes the same non-recursive lock.
  GST_OBJECT_LOCK(base);
  base->segment.duration = gint64(state.reader->Size());
  GST_OBJECT_UNLOCK(base);
  gst_element_post_message(GST_ELEMENT(base), gst_message_new_duration_changed(GST_OBJECT(base)));
}

void PostFailure(GstBaseSrc* base, const HttpReader& reader) {
  const char* text = reader.failureText().c_str();
  switch (reader.failure()) {
    case HttpReader::Failure::NotFound:
      GST_ELEMENT_ERROR(base, RESOURCE, NOT_FOUND, ("%s", text), (nullptr));
      break;
    case HttpReader::Failure::SeekRefused:
      GST_ELEMENT_ERROR(base, RESOURCE, SEEK, ("%s", text), (nullptr));
      break;
    case HttpReader::Failure::CannotOpen:
      GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("%s", text), (nullptr));
      break;
    default:
      GST_ELEMENT_ERROR(base, RESOURCE, READ, ("%s", text), (nullptr));
      break;
  }
}

// Pushed, whatever has arrived goes on at once; pulled, a demuxer expects the
// whole range it asked for unless the stream ends first.
HttpReader::Status ReadRange(SourceState& state, guint64 offset, uint8_t* out, guint length, size_t& got) {
  HttpReader::Status status = state.reader->Read(offset, out, length, got);
  // With length 16384 and a first read of 10000, the second asks for 6384 bytes at offset + 10000.
  // A failure or interruption on the way replaces the status, and Create then drops the bytes
  // already got.
  while (state.randomAccess && status == HttpReader::Status::Data && got < length) {
    size_t more = 0;
    status = state.reader->Read(offset + got, out + got, length - got, more);
    got += more;
  }
  // Bytes before the end go out as a short buffer; the next read, behind them, reports the end.
  return got > 0 && status == HttpReader::Status::End ? HttpReader::Status::Data : status;
}

// The caller owns the buffer only on GST_FLOW_OK; on other results it is released here and out
// stays untouched.
GstFlowReturn Create(GstBaseSrc* base, guint64 offset, guint length, GstBuffer** out) {
  SourceState& state = AsSource(base)->state;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, length, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  size_t got = 0;
  HttpReader::Status status = ReadRange(state, offset, map.data, length, got);
  gst_buffer_unmap(buffer, &map);
  if (status != HttpReader::Status::Data) {
    gst_buffer_unref(buffer);
    if (status == HttpReader::Status::End) return GST_FLOW_EOS;
    if (status == HttpReader::Status::Interrupted) return GST_FLOW_FLUSHING;
    PostFailure(base, *state.reader);
    return GST_FLOW_ERROR;
  }
  AnnounceSize(base, state);
  gst_buffer_set_size(buffer, got);
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + got;
  *out = buffer;
  return GST_FLOW_OK;
}

void Finalize(GObject* object) {
  // GObject frees the instance memory without running C++ destructors, so the string and the
  // reader would leak without this call.
  AsSource(object)->state.~SourceState();
  G_OBJECT_CLASS(ParentClass)->finalize(object);
}

void ClassInit(gpointer klass, gpointer) {
  ParentClass = GST_BASE_SRC_CLASS(g_type_class_peek_parent(klass));
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &SourcePad);
  gst_element_class_set_static_metadata(element, "HTTP source", "Source/Network",
                                        "Reads an http or https address in order, with Range seeks",
                                        "Sonabri");
  GstBaseSrcClass* base = GST_BASE_SRC_CLASS(klass);
  base->start = Start;
  base->stop = Stop;
  base->is_seekable = IsSeekable;
  base->get_size = GetSize;
  base->unlock = Unlock;
  base->unlock_stop = UnlockStop;
  base->query = Query;
  base->create = Create;
}

void InstanceInit(GTypeInstance* instance, gpointer) {
  // GObject hands over zeroed memory, not constructed members, so the state must be built in place
  // before SetUri assigns to it.
  new (&AsSource(instance)->state) SourceState();
  gst_base_src_set_blocksize(GST_BASE_SRC(instance), kBlockSize);
}

GstURIType UriType(GType) { return GST_URI_SRC; }

const gchar* const* UriProtocols(GType) {
  static const gchar* const protocols[] = {"http", "https", "sonabri+http", "sonabri+https", nullptr};
  return protocols;
}

gchar* GetUri(GstURIHandler* handler) { return g_strdup(AsSource(handler)->state.uri.c_str()); }

gboolean SetUri(GstURIHandler* handler, const gchar* uri, GError** error) {
  // From PAUSED on, Start has built its reader from the old address, so a new one would not reach
  // it.
  if (GST_STATE(handler) >= GST_STATE_PAUSED) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_STATE, "the stream is already open");
    return FALSE;
  }
  SourceState& state = AsSource(handler)->state;
  // sizeof counts the terminating zero, so minus 1 gives the 8 characters compared here and cut
  // off below; state.uri, and so GetUri, holds the plain address.
  state.randomAccess = std::strncmp(uri, kPullPrefix, sizeof kPullPrefix - 1) == 0;
  state.uri = uri + (state.randomAccess ? sizeof kPullPrefix - 1 : 0);
  return TRUE;
}

void UriHandlerInit(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = UriType;
  handler->get_protocols = UriProtocols;
  handler->get_uri = GetUri;
  handler->set_uri = SetUri;
}

GType HttpSourceType() {
  // The static initialiser runs once even when several threads call; registering the same type
  // name a second time would fail.
  static GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(HttpSourceClass);
    info.class_init = ClassInit;
    info.instance_size = sizeof(HttpSource);
    info.instance_init = InstanceInit;
    GType made = g_type_register_static(GST_TYPE_BASE_SRC, "SonabriHttpSource", &info, GTypeFlags(0));
    GInterfaceInfo handler{UriHandlerInit, nullptr, nullptr};
    g_type_add_interface_static(made, GST_TYPE_URI_HANDLER, &handler);
    return made;
  }();
  return type;
}

}  // namespace

std::string RandomAccessUri(const std::string& uri) {
  // The check is case-sensitive. An address that already has the prefix matches neither form, so
  // it is not prefixed twice.
  const bool http = uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
  return http ? kPullPrefix + uri : uri;
}

// Later calls return the first result, even a failure. GStreamer must be initialised before the
// first call.
bool RegisterHttpSource() {
  static bool registered =
      gst_element_register(nullptr, "sonabrihttpsrc", GST_RANK_PRIMARY + 100, HttpSourceType());
  return registered;
}
