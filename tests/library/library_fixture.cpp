/*
 * Gives the library tests their songs, services and connections. Small silent MP3s are written
 * frame by frame and then tagged, so no sample files are needed. The service can be run in two
 * ways: on a thread of the test process, over a catalog scanned once at the start, or as the real
 * program in a child process, with its first line read through a pipe to learn the port. Raw
 * sockets serve tests that need control over single bytes and timing. Objects here clean up in
 * their destructors: folders, threads, processes and sockets end with the scope that made them.
 */
#include "library_fixture.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <fstream>
#include <sstream>

#include "library/scan.h"
#include "library/service.h"

namespace library_test {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "sonabri-library-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error code keeps remove_all from throwing out of a destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteSilentMp3(const fs::path& path, double seconds) {
  // 1152 samples a frame; 144 * 128000 / 44100 = 417 bytes without padding.
  constexpr int kFrameBytes = 417;
  // Rounded to whole frames of about 26 ms: 0.3 seconds is 11.48 frames, so 11 are written, about
  // 0.287 seconds.
  int frames = int(seconds * 44100 / 1152 + 0.5);
  // Everything after the four header bytes stays zero, which decodes as silence.
  std::string frame(kFrameBytes, '\0');
  frame[0] = char(0xFF);
  frame[1] = char(0xFB);  // MPEG-1, Layer III, no CRC
  frame[2] = char(0x90);  // 128 kbit/s, 44.1 kHz, no padding
  frame[3] = char(0xC0);  // mono
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < frames; ++i) out << frame;
}

// TagLib reads a plain std::string as Latin-1, so the encoding is named to keep other scripts
// whole.
static TagLib::String Utf8(const std::string& text) { return TagLib::String(text, TagLib::String::UTF8); }

// An empty field writes no frame at all, so tests can make songs that lack a title, artist, album
// or picture.
void TagMp3(const fs::path& path, const Tags& tags) {
  TagLib::MPEG::File file(path.c_str());
  ASSERT_TRUE(file.isValid()) << path;
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  if (!tags.title.empty()) tag->setTitle(Utf8(tags.title));
  if (!tags.album.empty()) tag->setAlbum(Utf8(tags.album));
  if (!tags.artists.empty()) {
    // One TPE1 frame with a list keeps the artists as separate values, where setArtist takes a
    // single text. The tag owns this frame and the picture's once they are added.
    auto* artists = new TagLib::ID3v2::TextIdentificationFrame("TPE1", TagLib::String::UTF8);
    TagLib::StringList names;
    for (const std::string& artist : tags.artists) names.append(Utf8(artist));
    artists->setText(names);
    tag->addFrame(artists);
  }
  if (!tags.picture.empty()) {
    auto* picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType(tags.pictureMime);
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(tags.picture.data(), unsigned(tags.picture.size())));
    tag->addFrame(picture);
  }
  // Saved as ID3v2.4, which allows several values in one text frame, and with any other kind of
  // tag removed, so ID3v2 is the only source of the song's data.
  ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4)) << path;
}

void MakeSong(const fs::path& path, const Tags& tags, double seconds) {
  // An ofstream doesn't create folders, so they come first, and the audio must be there before
  // TagLib can open it.
  fs::create_directories(path.parent_path());
  WriteSilentMp3(path, seconds);
  TagMp3(path, tags);
}

// Starts and ends like a JPEG but holds no image. The length is passed because the bytes contain a
// zero. The seed changes both the filler letter and its count, so 1 and 27 share the letter "b"
// but differ in size.
std::string FakeJpeg(int seed) {
  return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(200 + seed, char('a' + seed % 26)) +
         "\xFF\xD9";
}

std::string FakePng(int seed) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(150 + seed, char('A' + seed % 26));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Scans, binds, installs the routes and only then starts the thread. The catalog is moved into its
// member first, as the routes are given that member. Port 0 lets the system pick a free one.
// Whatever throws here does so before there is a thread to join.
RunningService::RunningService(const fs::path& folder, const library::ConnectionLimits& limits)
    : server_(limits) {
  std::string error;
  auto warn = [this](const std::string& text) { warnings_.push_back(text); };
  std::optional<library::Catalog> catalog = library::ScanMusicFolder(folder, warn, error);
  if (!catalog) throw std::runtime_error(error);
  catalog_ = std::move(*catalog);
  port_ = server_.Bind("127.0.0.1", 0);
  if (port_ <= 0) throw std::runtime_error("no free port");
  library::InstallRoutes(server_, catalog_);
  thread_ = std::thread([this] { server_.Serve(); });
}

RunningService::~RunningService() {
  // Stopping comes first, since the join waits for Serve to return.
  server_.Stop();
  thread_.join();
}

httplib::Client RunningService::Client() const {
  httplib::Client client("127.0.0.1", port_);
  // Paths are sent just as the test wrote them, so a test decides on its own escapes.
  client.set_url_encode(false);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);
  return client;
}

// Wants the exact title. When there is none it records a failure and returns 0, and the test goes
// on unless it checks the id.
uint64_t RunningService::IdOfTitle(const std::string& title) const {
  for (const library::Song& song : catalog_.songs) {
    if (song.title == title) return song.id;
  }
  ADD_FAILURE() << "no song titled " << title;
  return 0;
}

// Starts the built program with its output going to a pipe and its warnings to a file. The cache
// is in this object's own folder unless `cacheHome` names one, which lets two runs share it.
Program::Program(std::vector<std::string> args, const std::string& cacheHome) {
  static const char* kProgram = SONABRI_BINARY_DIR "/sonabri-library";
  std::string cache = cacheHome.empty() ? (home_.path() / "cache").string() : cacheHome;
  std::string warnings = (home_.path() / "warnings.txt").string();
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    int err = open(warnings.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(kProgram)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(kProgram, argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffered output copied from
    // the test process, and WaitForExit then reports 127.
    _exit(127);
  }
  // The parent's copy of the writing end must go, or reading would never meet the end of the
  // output after the program exits.
  close(out[1]);
  output_ = fdopen(out[0], "r");
}

Program::~Program() {
  // A process already waited for is left alone, as its number may belong to another by now. The
  // wait after the kill leaves no zombie, and the program is gone before its home folder is
  // removed with the members.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_) fclose(output_);
}

// Waits until the program has written a line or closed its output. The line break is kept, and an
// empty string means there was no output.
std::string Program::FirstLine() {
  char line[512] = {};
  if (!fgets(line, sizeof line, output_)) return {};
  return line;
}

// Looks a hundred times a second without blocking. A program ended by a signal gives 128 plus its
// number, as shells do, so SIGTERM gives 143. -1 means it was still running when the time was up.
int Program::WaitForExit(int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    usleep(10000);
  }
  return -1;
}

std::string Program::Warnings() const { return ReadFile(home_.path() / "warnings.txt"); }

int PortFromBanner(const std::string& line) {
  size_t colon = line.rfind(':');
  return colon == std::string::npos ? -1 : std::atoi(line.c_str() + colon + 1);
}

RawConnection::RawConnection(int port, int receiveBuffer) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Set before connecting, because the buffer size affects the receive window agreed on when the
  // connection opens.
  if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

int RawConnection::localPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  return getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0 ? ntohs(address.sin_port) : -1;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error instead of a SIGPIPE, which would end the whole test process.
    ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// With no limit on size, this returns when the other side closes or the time is up.
std::string RawConnection::Receive(int milliseconds) { return ReceiveSome(SIZE_MAX, milliseconds); }

// The time is one deadline for the whole call, not for each piece. What has arrived by then is
// returned, and `closed_` is set only when recv reports an end or an error, which tells a closed
// connection from a slow one.
std::string RawConnection::ReceiveSome(size_t bytes, int milliseconds) {
  std::string answer;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (answer.size() < bytes) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd_, POLLIN, 0};
    if (left.count() <= 0 || poll(&watched, 1, int(left.count())) <= 0) return answer;
    char buffer[4096];
    // Never reads past the amount asked for, so later bytes wait in the socket for the next call.
    ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, bytes - answer.size()), 0);
    if (got <= 0) {
      closed_ = true;
      return answer;
    }
    answer.append(buffer, size_t(got));
  }
  return answer;
}

// The code starts at the tenth character: "HTTP/1.1 206 Partial Content" gives 206. Anything
// shorter or with another start gives 0.
int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.c_str() + 9);
}

rapidjson::Document ParseJson(const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.c_str(), text.size());
  // Records a failure without stopping the test, and the document is returned either way.
  EXPECT_FALSE(document.HasParseError()) << "not JSON: " << text;
  return document;
}

std::string UrlEncode(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so a byte above 0x7F gives table indexes from 0 to 15 and is valid input for
  // isalnum. "夜" is the bytes E5 A4 9C and becomes %E5%A4%9C.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace library_test
