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

const char* JsonString(const JsonValue* value) { return value && value->IsString() ? value->GetString() : nullptr; }

int64_t JsonInteger(const JsonValue* value) {
  if (!value) return 0;
  if (value->IsInt64()) return value->GetInt64();
  // Above INT64_MAX: kept as its 64 bits.
  if (value->IsUint64()) return static_cast<int64_t>(value->GetUint64());
  return 0;
}
