#include "service/json.h"

#include <cstring>

bool ParseJson(const std::string& text, rapidjson::Document& document) {
  // Iterative, so deeply nested input cannot exhaust the stack.
  constexpr unsigned kStrict = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
  document.Parse<kStrict>(text.data(), text.size());
  if (document.HasParseError()) {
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
