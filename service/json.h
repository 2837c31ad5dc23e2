// Reading the JSON the program reads (the service's replies, the session):
// strict standard JSON (valid UTF-8, no comments, nothing after the root); a
// lookup takes the first of duplicate keys; an integer is a number written
// without fraction or exponent.
// Every accessor accepts null and answers null, "no", "" or 0.
#pragma once
#include <cstdint>
#include <string>
#include <rapidjson/document.h>

using JsonValue = rapidjson::Value;

// Arrays and objects nested deeper than this are refused: nothing we read needs more.
constexpr int MaxJsonDepth = 64;

// False (and an empty document) when the text is not one JSON value, or nests
// deeper than MaxJsonDepth. Read without recursion, so no input exhausts the stack.
bool ParseJson(const std::string& text, rapidjson::Document& document);

const JsonValue* JsonMember(const JsonValue* object, const char* key);  // null unless an object holding key
const JsonValue* JsonObject(const JsonValue* value);                    // value if it is an object
const JsonValue* JsonArray(const JsonValue* value);                     // value if it is an array
const JsonValue* JsonFirstElement(const JsonValue* array);              // null unless a non-empty array
const char* JsonString(const JsonValue* value);                         // null unless a string
// The first `maxCharacters` characters (code points) of a string, embedded
// zeros included; empty unless a string.
std::string JsonText(const JsonValue* value, size_t maxCharacters);
int64_t JsonInteger(const JsonValue* value);  // 0 unless an integer that fits int64
