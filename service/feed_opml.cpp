/*
 * Converts between OPML and a list of feeds, in memory and on disk. For reading, ReadOpmlFile
 * loads the file, ReadOpml parses it with libxml2, and ReadOutlines walks the tree under each body
 * element. For writing, WriteOpml builds the text and WriteOpmlFile puts it in place of the old
 * file in one step. Both readers clear the list first, so a failure leaves it empty.
 */
#include "service/feed_opml.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "service/feed.h"

namespace {

// XML_PARSE_NOENT and XML_PARSE_DTDLOAD must stay out of this set: they would substitute entities
// and load an external DTD.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Attribute values are text nodes only: an entity reference in one is left out.
std::string Attribute(const xmlNode* node, const char* name) {
  for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
    if (std::strcmp(reinterpret_cast<const char*>(attr->name), name) != 0) continue;
    std::string text;
    for (const xmlNode* child = attr->children; child; child = child->next) {
      if (child->type == XML_TEXT_NODE && child->content)
        text += reinterpret_cast<const char*>(child->content);
    }
    return text;
  }
  return {};
}

// Adds feeds in document order, an outline before its children. A folder has no xmlUrl and adds
// nothing itself, but its children are still read. Children of the body are at depth 0, so 33
// levels are read and deeper ones are passed over, which bounds the recursion.
void ReadOutlines(const xmlNode* parent, std::vector<OpmlFeed>& feeds, int depth) {
  if (depth > 32) return;
  for (const xmlNode* n = parent->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(n->name), "outline") != 0) {
      continue;
    }
    std::string address = Attribute(n, "xmlUrl");
    if (IsWebAddress(address)) {
      std::string title = Attribute(n, "title");
      // A feed with neither attribute is kept with an empty title.
      if (title.empty()) title = Attribute(n, "text");
      feeds.push_back({title, address});
    }
    ReadOutlines(n, feeds, depth + 1);
  }
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // A raw line break inside an attribute would be read back as a space; the reference
      // survives.
      case '\n':
        out += "&#10;";
        break;
      // The cast matters for UTF-8: a byte such as 0xE4 is negative as a signed char and would be
      // dropped as a control character.
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

}  // namespace

bool ReadOpml(std::string_view text, std::vector<OpmlFeed>& feeds) {
  feeds.clear();
  // Also keeps the size within the int that xmlReadMemory takes.
  if (text.size() >= MaxFeedBytes) return false;
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });
  std::unique_ptr<xmlDoc, DocDeleter> doc(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, kParseOptions));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  // The name is matched exactly, in lower case. An opml root without a body still succeeds, with
  // no feeds.
  if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "opml") != 0) return false;
  for (const xmlNode* n = root->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "body") == 0) {
      ReadOutlines(n, feeds, 0);
    }
  }
  return true;
}

std::string WriteOpml(const std::vector<OpmlFeed>& feeds) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<opml version=\"2.0\">\n"
      "  <head><title>Sonabri</title></head>\n"
      "  <body>\n";
  for (const OpmlFeed& feed : feeds) {
    out += "    <outline type=\"rss\" text=\"" + Escaped(feed.title) + "\" title=\"" + Escaped(feed.title) +
           "\" xmlUrl=\"" + Escaped(feed.address) + "\"/>\n";
  }
  out += "  </body>\n</opml>\n";
  return out;
}

bool ReadOpmlFile(const std::string& path, std::vector<OpmlFeed>& feeds) {
  feeds.clear();
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; fstat then turns it away as
  // not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  std::string text;
  bool ok =
      fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<size_t>(info.st_size) < MaxFeedBytes;
  if (ok) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // A read may return less than asked, so it goes on until the size is reached. If the file has
    // shrunk since fstat, read gives 0 and the text is cut to what came.
    while (done < text.size()) {
      const ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text.resize(done);
  }
  close(fd);
  return ok && ReadOpml(text, feeds);
}

// The temporary file lies in the same directory, so the rename stays within one file system and
// replaces the list atomically. Until then the old list is untouched.
bool WriteOpmlFile(const std::string& path, const std::vector<OpmlFeed>& feeds) {
  const std::string text = WriteOpml(feeds);
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<size_t>(n);
  }
  // Synced before the rename, or a crash could leave the new name on data that never reached the
  // disk.
  written = written && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  // The rename is tried only after a full write, sync and close; a failure at one of these steps
  // removes the temporary file.
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
