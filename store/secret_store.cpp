/*
 * Keeps named secrets in the keyring or, when that does not answer or fails to store, in a private
 * file with hex-coded values. Storing, looking up and forgetting each ask the bus afresh, so the
 * place can change from one call to the next. The file side reads everything into a map, changes
 * it and rewrites the whole file, with FileLock held from the read to the rename. ForgetInFile
 * takes that lock itself, so callers must not already hold it.
 */
#include "store/secret_store.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

// Static because libsecret is handed a pointer to it. The attribute list ends at the null name,
// and "name" is the one attribute that tells secrets apart.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "org.sonabri.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// Work items may store and look up at once; the file is rewritten whole.
std::mutex FileLock;

// A relative XDG_CONFIG_HOME is passed over in favour of HOME. An empty result means there is no
// folder, and WriteFile then refuses.
std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/sonabri";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/sonabri";
  return "";
}

// Only a bus already named in the environment is asked, never one started for us (no autolaunch),
// and only a service running now: a start by activation could wait on an unlock prompt.
bool SecretServiceAnswers() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!address || !*address) return false;
  GError* error = nullptr;
  // This makes a private connection, not the shared session bus, so closing it below disturbs
  // nobody else in the process.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // NameHasOwner only reports whether the name is taken and does not start the service. The limit
  // is 1000 ms; a timeout leaves reply null and owned FALSE.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
      nullptr, &error);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned;
}

// Hex keeps tabs and newlines in a secret from breaking the line format: "a" and a newline become
// 610a. Names are written as they are, so they must hold neither.
std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    // Without the cast a byte above 0x7f could be negative where char is signed, and would index
    // outside digits; 0xe4 gives "e4".
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// On false, text may hold the bytes decoded so far, so it is only usable after true. Capitals are
// refused, as Hex writes none.
bool Unhex(const std::string& hex, std::string& text) {
  if (hex.size() % 2) return false;
  text.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = Nibble(hex[i]);
    const int low = Nibble(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    text += static_cast<char>(high * 16 + low);
  }
  return true;
}

// Lines "name<TAB>hex of the secret"; a file not ours, a link or not a regular file is not read.
std::map<std::string, std::string> ReadFile() {
  std::map<std::string, std::string> secrets;
  // Without a config folder the path is empty, open fails and the result is an empty map.
  const int fd = open(SecretFilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return secrets;
  struct stat info {};
  // Checked on the open descriptor, so the answers concern the very file that is read next. A file
  // of exactly 1 MiB still passes.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() || info.st_size > 1 << 20) {
    close(fd);
    return secrets;
  }
  // Someone widened it: narrowed again before anything is read.
  if ((info.st_mode & 077) != 0) fchmod(fd, 0600);
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // Cuts off the unread tail if the file shrank meanwhile, so no filler NULs reach the line
  // parser.
  text.resize(got);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t tab = line.find('\t');
    std::string secret;
    // Lines without a tab or with bad hex are skipped alone; when a name occurs twice, the later
    // line wins.
    if (tab != std::string::npos && Unhex(line.substr(tab + 1), secret))
      secrets[line.substr(0, tab)] = secret;
    start = end + 1;
  }
  return secrets;
}

// A temporary file made 0600 from the start, then renamed over the old one.
bool WriteFile(const std::map<std::string, std::string>& secrets) {
  const std::string folder = ConfigFolder();
  if (folder.empty()) return false;
  const std::string parent = folder.substr(0, folder.rfind('/'));
  // Results are ignored because the folders usually exist; a real failure shows when the temporary
  // file cannot be opened.
  mkdir(parent.c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  const std::string path = SecretFilePath();
  // In the same folder, so the rename stays within one file system. Threads share the process id,
  // so FileLock is what keeps two writers off this name.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The mode given to open applies only to a newly created file; this also narrows one left over
  // from an earlier run.
  fchmod(fd, 0600);
  std::string text;
  for (const auto& [name, secret] : secrets) text += name + "\t" + Hex(secret) + "\n";
  size_t put = 0;
  while (put < text.size()) {
    const ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  // Synced before the rename, so that a crash cannot leave the real name pointing at contents not
  // yet on disk.
  const bool whole = put == text.size() && fsync(fd) == 0;
  close(fd);
  if (!whole || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool ForgetInFile(const std::string& name) {
  std::lock_guard<std::mutex> lock(FileLock);
  auto secrets = ReadFile();
  // Nothing to remove counts as success, and no file is created or rewritten.
  if (secrets.erase(name) == 0) return true;
  return WriteFile(secrets);
}

}  // namespace

std::string SecretFilePath() {
  const std::string folder = ConfigFolder();
  return folder.empty() ? "" : folder + "/secrets";
}

SecretPlace WhereSecretsGo() {
  return SecretServiceAnswers() ? SecretPlace::SecretService : SecretPlace::File;
}

const char* SecretPlaceText(SecretPlace place) {
  return place == SecretPlace::SecretService ? "系统密钥环" : "仅限本人读取的文件";
}

bool StoreSecret(const std::string& name, const std::string& secret) {
  if (WhereSecretsGo() == SecretPlace::SecretService) {
    GError* error = nullptr;
    const std::string label = "Sonabri: " + name;
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                   nullptr, &error, "name", name.c_str(), nullptr);
    g_clear_error(&error);
    // No copy stays behind in the file once the keyring holds it.
    if (stored) {
      // Must run before FileLock is taken below, since the mutex is not recursive. Its result is
      // ignored: the secret is already stored.
      ForgetInFile(name);
      return true;
    }
  }
  std::lock_guard<std::mutex> lock(FileLock);
  auto secrets = ReadFile();
  secrets[name] = secret;
  return WriteFile(secrets);
}

std::optional<std::string> LookupSecret(const std::string& name) {
  if (WhereSecretsGo() == SecretPlace::SecretService) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    g_clear_error(&error);
    // Null means either no such item or an error; both go on to the file, where the secret may
    // have been put while no keyring answered.
    if (found) {
      std::string secret(found);
      secret_password_free(found);
      return secret;
    }
  }
  std::lock_guard<std::mutex> lock(FileLock);
  const auto secrets = ReadFile();
  const auto it = secrets.find(name);
  if (it == secrets.end()) return std::nullopt;
  return it->second;
}

bool ForgetSecret(const std::string& name) {
  bool gone = true;
  if (WhereSecretsGo() == SecretPlace::SecretService) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
    // Judged by the error, because the call also returns false when there was simply nothing to
    // remove.
    gone = error == nullptr;
    g_clear_error(&error);
  }
  // ForgetInFile comes first so that a keyring failure cannot short-circuit it: the file's copy is
  // removed either way.
  return ForgetInFile(name) && gone;
}
