#include "service/json.h"

#include <cstring>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace {

// The document's own handler with a count of open arrays and objects: past
// the limit the read stops, as a stack overflow or a runaway tree would not.
class DepthLimited {
 public:
  explicit DepthLimited(rapidjson::Document& document) : document_(document) {}
  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(int64_t i) { return document_.Int64(i); }
  bool Uint64(uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return document_.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return document_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return document_.Key(s, n, copy); }
  bool StartObject() { return ++depth_ <= MaxJsonDepth && document_.StartObject(); }
  bool EndObject(rapidjson::SizeType members) { return --depth_, document_.EndObject(members); }
  bool StartArray() { return ++depth_ <= MaxJsonDepth && document_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return --depth_, document_.EndArray(elements); }

 private:
  rapidjson::Document& document_;
  int depth_ = 0;
};

}  // namespace

bool ParseJson(const std::string& text, rapidjson::Document& document) {
  // Iterative, so deeply nested input cannot exhaust the stack.
  constexpr unsigned kStrict = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
  bool parsed = false;
  auto read = [&](rapidjson::Document& into) {
    DepthLimited handler(into);
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> bytes(memory);
    rapidjson::Reader reader;
    parsed = !reader.Parse<kStrict>(bytes, handler).IsError();
    return parsed;
  };
  document.SetNull();
  document.Populate(read);
  if (!parsed) {
    document.SetNull();
    return false;
  }
  return true;
}
const JsonValue* JsonObject(const JsonValue* value) { return value && value->IsObject() ? value : nullptr; }

const JsonValue* JsonArray(const JsonValue* value) { return value && value->IsArray() ? value : nullptr; }

const JsonValue* JsonMember(const JsonValue* object, const char* key) {
  if (!JsonObject(object)) return nullptr;
  // FindMember walks the members in order, so the first of duplicate keys wins.
  JsonValue name(rapidjson::StringRef(key, std::strlen(key)));
  auto found = object->FindMember(name);
  return found == object->MemberEnd() ? nullptr : &found->value;
}

const JsonValue* JsonFirstElement(const JsonValue* array) {
  if (!JsonArray(array) || array->Empty()) return nullptr;
  return &(*array)[0];
}

const char* JsonString(const JsonValue* value) {
  return value && value->IsString() ? value->GetString() : nullptr;
}

// The parser has checked the UTF-8, so a character starts at every byte that is not 10xxxxxx.
std::string JsonText(const JsonValue* value, size_t maxCharacters) {
  const char* text = JsonString(value);
  if (!text) return std::string();
  size_t length = value->GetStringLength();
  size_t characters = 0;
  size_t end = 0;
  for (; end < length; ++end) {
    bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    if (starts && characters++ == maxCharacters) break;
  }
  return std::string(text, end);
}

// Above INT64_MAX a value has no faithful int64: it would come back negative.
int64_t JsonInteger(const JsonValue* value) { return value && value->IsInt64() ? value->GetInt64() : 0; }
