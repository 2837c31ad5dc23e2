// Writes small EMF images record by record, for tests of the reader and player.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>
#include "platform/win32_types.h"

class EmfBuilder {
 public:
  // A picture of width x height reference pixels at one pixel per millimetre.
  EmfBuilder(int width, int height, uint16_t handles = 4) : handles_(handles) {
    frame_ = RECT{0, 0, width * 100, height * 100};
    bounds_ = RECT{0, 0, width - 1, height - 1};
  }

  void Record(uint32_t type, std::vector<int32_t> params) {
    Put(type);
    Put(static_cast<uint32_t>(8 + 4 * params.size()));
    for (int32_t p : params) Put(static_cast<uint32_t>(p));
    ++records_;
  }

  // A 16-bit point record (EMR_POLYLINE16, EMR_POLYGON16, ...).
  void Points16(uint32_t type, std::vector<POINT> points) {
    Put(type);
    Put(static_cast<uint32_t>(28 + 4 * points.size()));
    for (int i = 0; i < 4; ++i) Put(0);  // bounds, unused by players
    Put(static_cast<uint32_t>(points.size()));
    for (POINT p : points) Put(static_cast<uint32_t>((p.x & 0xFFFF) | (p.y & 0xFFFF) << 16));
    ++records_;
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    uint32_t total = 88 + static_cast<uint32_t>(body_.size()) + 20;
    put(1);
    put(88);
    for (LONG v : {bounds_.left, bounds_.top, bounds_.right, bounds_.bottom}) put(v);
    for (LONG v : {frame_.left, frame_.top, frame_.right, frame_.bottom}) put(v);
    put(0x464D4520);
    put(0x10000);
    put(total);
    put(records_ + 2);
    put(handles_);  // handles (low 16 bits), reserved
    put(0);         // description
    put(0);
    put(0);     // palette entries
    put(1000);  // device pixels
    put(1000);
    put(1000);  // device millimetres
    put(1000);
    out.insert(out.end(), body_.begin(), body_.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put(v);  // EOF
    return out;
  }

  void Save(const std::string& path) const {
    std::vector<uint8_t> bytes = Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

 private:
  void Put(uint32_t v) {
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  uint16_t handles_;
  RECT frame_;
  RECT bounds_;
  std::vector<uint8_t> body_;
  uint32_t records_ = 0;
};
