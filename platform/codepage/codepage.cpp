// MultiByteToWideChar / WideCharToMultiByte over iconv. CP_ACP is GBK (CP936).
// Conversions never fail on bad input: undecodable bytes become U+FFFD, and
// characters the target lacks become its default character.
#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr UINT kCp936 = 936;
constexpr char16_t kReplacementChar = 0xFFFD;
constexpr char kAnsiDefaultChar = '?';
constexpr const char* kUtf8ReplacementBytes = "\xEF\xBF\xBD";

// iconv_open reports failure as (iconv_t)-1; the reinterpret_cast rules out constexpr, hence a
// plain const.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Null means an unsupported code page; both conversion functions then return 0.
const char* CharsetOf(UINT codePage) {
  if (codePage == CP_ACP || codePage == kCp936) return "CP936";
  if (codePage == CP_UTF8) return "UTF-8";
  return nullptr;
}

// One open iconv descriptor, closed with its owner.
class Converter {
 public:
  // A failed open is kept as kNoConverter, so ok() has to be asked before get() is used, and the
  // destructor has nothing to close.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != kNoConverter; }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Descriptors are opened once per thread and reset before each use.
iconv_t ConverterFor(const char* to, const char* from) {
  // A descriptor carries conversion state, so threads must not share one. The first call on a
  // thread opens the four together, whichever is asked for.
  thread_local Converter ansiToWide("UTF-16LE", "CP936");
  thread_local Converter utf8ToWide("UTF-16LE", "UTF-8");
  thread_local Converter wideToAnsi("CP936", "UTF-16LE");
  thread_local Converter wideToUtf8("UTF-8", "UTF-16LE");
  bool toWide = std::strcmp(to, "UTF-16LE") == 0;
  const Converter& chosen = toWide ? (std::strcmp(from, "CP936") == 0 ? ansiToWide : utf8ToWide)
                                   : (std::strcmp(to, "CP936") == 0 ? wideToAnsi : wideToUtf8);
  if (!chosen.ok()) return kNoConverter;
  // With null buffers iconv returns to its initial state, so nothing is left from a conversion
  // that stopped midway.
  iconv(chosen.get(), nullptr, nullptr, nullptr, nullptr);
  return chosen.get();
}

// Runs `cd` over the input; at each input it cannot convert, `onBad` appends a
// replacement to the output and says how many input bytes to skip.
template <typename OnBad>
bool ConvertAll(iconv_t cd, const char* input, size_t inputBytes, std::string& output, OnBad onBad) {
  char* in = const_cast<char*>(input);
  size_t inLeft = inputBytes;
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Append before looking at rc: characters converted ahead of the stop are already in the
    // buffer and belong before the replacement.
    output.append(buffer, out - buffer);
    if (rc != static_cast<size_t>(-1)) continue;
    // The buffer was full, but in and inLeft have advanced. 600 ASCII bytes going to UTF-16LE fill
    // it with the first 512 characters; the next round does the other 88.
    if (errno == E2BIG) continue;
    // EILSEQ is a bad or unmappable character, EINVAL one cut off at the end of the input; both
    // are replaced.
    if (errno != EILSEQ && errno != EINVAL) return false;
    // onBad must return at least 1 and at most inLeft, or the loop would stall or inLeft would
    // wrap around.
    size_t skip = onBad(in, inLeft, output);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The casts to unsigned char stop a negative char from spreading its sign into the other byte: FD
// FF reads as 0xFFFD.
char16_t WideUnitAt(const char* p) {
  return static_cast<char16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

}  // namespace

// The whole input is converted before the target is looked at, so a size query (targetLength 0)
// and the real call count alike. A target that is too small gets 0 and is not written.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR target,
                        int targetLength) {
  const char* charset = CharsetOf(codePage);
  if (!charset || !source || sourceLength == 0 || sourceLength < -1 || targetLength < 0) return 0;
  // With -1 the terminator is converted and counted: "AB" gives 3. With an explicit length none is
  // added.
  size_t bytes = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
  iconv_t cd = ConverterFor("UTF-16LE", charset);
  if (cd == kNoConverter) return 0;

  bool sawInvalid = false;
  std::string wide;  // UTF-16LE bytes
  bool ok = ConvertAll(cd, source, bytes, wide, [&](const char*, size_t, std::string& out) {
    sawInvalid = true;
    out.push_back(static_cast<char>(kReplacementChar & 0xFF));
    out.push_back(static_cast<char>(kReplacementChar >> 8));
    // Skipping one byte gives the next byte its own chance: 'A', FF, 'B' in UTF-8 becomes 'A',
    // U+FFFD, 'B'.
    return size_t{1};
  });
  if (!ok || (sawInvalid && (flags & MB_ERR_INVALID_CHARS))) return 0;

  int units = static_cast<int>(wide.size() / 2);
  if (targetLength == 0) return units;
  if (!target || units > targetLength) return 0;
  for (int i = 0; i < units; ++i) target[i] = WideUnitAt(wide.data() + 2 * i);
  return units;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR source, int sourceLength, LPSTR target,
                        int targetLength, LPCSTR defaultChar, LPBOOL usedDefault) {
  const char* charset = CharsetOf(codePage);
  if (!charset || !source || sourceLength == 0 || sourceLength < -1 || targetLength < 0) return 0;
  bool toUtf8 = codePage == CP_UTF8;
  // As in Win32, UTF-8 has no default character to ask about.
  if (toUtf8 && (defaultChar || usedDefault)) return 0;
  size_t units = 0;
  if (sourceLength == -1) {
    while (source[units] != 0) ++units;
    ++units;
  } else {
    units = static_cast<size_t>(sourceLength);
  }
  // Laid out low byte first by hand, to match "UTF-16LE" whatever the host's byte order: 'A'
  // becomes 41 00.
  std::string wide(units * 2, '\0');
  for (size_t i = 0; i < units; ++i) {
    wide[2 * i] = static_cast<char>(source[i] & 0xFF);
    wide[2 * i + 1] = static_cast<char>(source[i] >> 8);
  }
  iconv_t cd = ConverterFor(charset, "UTF-16LE");
  if (cd == kNoConverter) return 0;

  bool usedReplacement = false;
  std::string bytes;
  bool ok =
      ConvertAll(cd, wide.data(), wide.size(), bytes, [&](const char* at, size_t left, std::string& out) {
        usedReplacement = true;
        if (toUtf8) {
          out += kUtf8ReplacementBytes;  // a lone surrogate
        } else {
          out.push_back(defaultChar ? defaultChar[0] : kAnsiDefaultChar);
        }
        // A character outside the BMP is one character: one replacement for the pair.
        bool pair = left >= 4 && IsHighSurrogate(WideUnitAt(at)) && IsLowSurrogate(WideUnitAt(at + 2));
        // U+1F600 is D83D DE00: four bytes skipped for one '?'. A lone D83D skips two.
        return size_t{pair ? 4u : 2u};
      });
  if (!ok) return 0;
  // Set before the length checks, so a size query reports it too.
  if (usedDefault) *usedDefault = usedReplacement ? TRUE : FALSE;

  int count = static_cast<int>(bytes.size());
  if (targetLength == 0) return count;
  if (!target || count > targetLength) return 0;
  std::memcpy(target, bytes.data(), bytes.size());
  return count;
}

// Trail bytes can lie in this range as well, so the answer holds only for a byte known to start a
// character.
BOOL IsDBCSLeadByte(BYTE byte) { return byte >= 0x81 && byte <= 0xFE; }
