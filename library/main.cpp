// sonabri-library --music DIR [--music DIR ...] [--folders-from FILE] [--listen HOST:PORT]
// Serves a folder of songs to the player over its music web API.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/catalog_store.h"
#include "library/folder_keeper.h"
#include "library/loudness_meter.h"
#include "library/listen_address.h"
#include "library/scan.h"
#include "library/served_folders.h"
#include "library/settings_folders.h"
#include "library/server.h"
#include "library/service.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;  // also: the music folder cannot be read

struct Options {
  std::vector<std::filesystem::path> musicFolders;
  std::string musicFolder;  // the one served: a folder of links for several
  std::string catalogFile;
  std::string foldersFrom;  // the player's settings file, whose folders replace --music
  library::ListenAddress listen;
};

void PrintUsage(std::ostream& out) {
  out << "usage: sonabri-library --music DIR [--music DIR ...] [--listen HOST:PORT] [--db FILE]\n"
         "  --music DIR         folder scanned recursively for songs, and watched; more than one\n"
         "                      are served together\n"
         "  --folders-from FILE the player's settings.json: its library.folders, when it names\n"
         "                      any, are served instead of the --music folders\n"
         "  --listen HOST:PORT  address to serve on (default 127.0.0.1:4917; port 0 picks a free one)\n"
         "  --db FILE           catalog file kept between starts\n"
         "                      (default $XDG_CACHE_HOME/sonabri-library/<folder>-<hash>.db)\n";
}

// Accepts "--name value" and "--name=value".
bool TakeValue(int argc, char** argv, int& i, const char* name, std::string& value) {
  size_t length = std::strlen(name);
  if (std::strncmp(argv[i], name, length) != 0) return false;
  if (argv[i][length] == '=') {
    value = argv[i] + length + 1;
    return true;
  }
  if (argv[i][length] != '\0' || i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

int ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string value;
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      PrintUsage(std::cout);
      std::exit(0);
    } else if (TakeValue(argc, argv, i, "--music", value)) {
      options.musicFolders.emplace_back(value);
    } else if (TakeValue(argc, argv, i, "--folders-from", value)) {
      options.foldersFrom = value;
    } else if (TakeValue(argc, argv, i, "--db", value)) {
      options.catalogFile = value;
    } else if (TakeValue(argc, argv, i, "--listen", value)) {
      std::optional<library::ListenAddress> address = library::ParseListenAddress(value);
      if (!address) {
        std::cerr << "sonabri-library: --listen wants HOST:PORT, not \"" << value << "\"\n";
        return kExitUsage;
      }
      options.listen = *address;
    } else {
      std::cerr << "sonabri-library: unexpected argument \"" << argv[i] << "\"\n";
      PrintUsage(std::cerr);
      return kExitUsage;
    }
  }
  if (!options.foldersFrom.empty()) {
    std::string warning;
    std::vector<std::filesystem::path> named = library::FoldersFromSettings(options.foldersFrom, warning);
    if (!warning.empty()) std::cerr << "sonabri-library: warning: " << warning << "\n";
    if (!named.empty()) options.musicFolders = std::move(named);
  }
  if (options.musicFolders.empty()) {
    std::cerr << "sonabri-library: --music DIR is required\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  return 0;
}

// SIGINT and SIGTERM are blocked in every thread and taken here: they stop a
// first scan between two stored batches, or the serving.
std::thread StartSignalWatcher(library::MusicServer& server, std::atomic<bool>& stopping) {
  return std::thread([&server, &stopping] {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    stopping = true;
    server.Stop();
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options)) return status;

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  auto warn = [](const std::string& text) { std::cerr << "sonabri-library: warning: " << text << "\n"; };
  std::string error;
  options.musicFolder = library::ServedFolder(options.musicFolders, error).string();
  std::string named;  // the folders as the user gave them
  for (const std::filesystem::path& folder : options.musicFolders)
    named += (named.empty() ? "" : ", ") + folder.string();
  if (options.musicFolder.empty()) {
    std::cerr << "sonabri-library: " << error << "\n";
    return kExitUsage;
  }
  // The port first: a service started on a port already served gives up
  // before it scans or stores anything.
  library::MusicServer server;
  int port = server.Bind(options.listen.host, options.listen.port);
  std::string where = library::HostAndPort(options.listen.host, port);
  if (port < 0) {
    std::cerr << "sonabri-library: cannot listen on "
              << library::HostAndPort(options.listen.host, options.listen.port) << "\n";
    return kExitFailure;
  }
  if (!library::IsLoopbackHost(options.listen.host))
    warn("listening on " + options.listen.host + ": other machines can reach this music");
  std::atomic<bool> stopping = false;
  std::thread watcher = StartSignalWatcher(server, stopping);
  auto finish = [&watcher](int status) {
    pthread_kill(watcher.native_handle(), SIGTERM);  // wakes the watcher if no signal came
    watcher.join();
    return status;
  };

  // The stored catalog is served at once and brought up to date behind it;
  // without one the folder is scanned first.
  std::shared_ptr<library::CatalogStore> store = library::CatalogStore::Open(
      options.catalogFile.empty() ? library::DefaultCatalogFile(options.musicFolder)
                                  : std::filesystem::path(options.catalogFile),
      warn);
  auto live = std::make_shared<library::LiveCatalog>(store);
  bool stored = !live->Index()->songs.empty();
  if (!stored) {
    store->SuspendWords();  // indexed behind the first answers
    std::optional<library::FolderChanges> scanned =
        library::ScanFolderChanges(options.musicFolder, warn, error, store->Files(), &stopping,
                                   [&](const library::FolderChanges& part) { store->Apply(part, warn); });
    if (stopping) return finish(0);  // the batches stored so far stay: a restart goes on from them
    if (!scanned) {
      std::cerr << "sonabri-library: " << error << "\n";
      return finish(kExitUsage);
    }
    store->Apply(*scanned, warn);
    live->Refresh();
    if (live->Index()->songs.empty()) warn("no songs in " + named);
    scanned.reset();
    malloc_trim(0);  // the scan's songs are stored: give their memory back
  }
  size_t songCount = live->Index()->songs.size();

  library::InstallRoutes(server, live, options.musicFolder);
  library::FolderKeeper keeper(options.musicFolder, *live, warn);
  // The settings page's 重新扫描 and its progress. A GET, as every request the player makes.
  auto status = [&keeper, live](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"code\":200,\"scanning\":" + std::string(keeper.scanning() ? "true" : "false") +
                        ",\"rescans\":" + std::to_string(keeper.rescans()) +
                        ",\"songCount\":" + std::to_string(live->Index()->songs.size()) + "}",
                    "application/json");
  };
  server.Get("/library/status", status);
  server.Get("/library/rescan", [&keeper, status](const httplib::Request& req, httplib::Response& res) {
    keeper.RequestRescan();
    status(req, res);
  });
  keeper.Start();
  library::LoudnessMeter meter(*store);  // songs without gains, behind the scan
  meter.Start(std::chrono::seconds(3));

  std::cout << "sonabri-library: " << songCount << " songs from " << named << ", listening on http://"
            << where << std::endl;

  bool served = server.Serve();
  return finish(served ? 0 : kExitFailure);
}
