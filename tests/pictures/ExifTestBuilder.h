#pragma once
// Hand-made TIFF structures, EXIF APP1 segments and JPEG files for the
// metadata reader's tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TTiffBuilder {
 public:
  explicit TTiffBuilder(bool motorola = false) : FMotorola(motorola) { FDirs.emplace_back(); }

  // A further directory; directory 0 is the first one.
  int AddDir() {
    FDirs.emplace_back();
    return static_cast<int>(FDirs.size()) - 1;
  }
  // The link after a directory.
  void SetNext(int dir, int next) { FDirs[static_cast<std::size_t>(dir)].Next = next; }

  // An entry with the value's bytes as stored (already in the file's order).
  void Raw(int dir, std::uint16_t tag, std::uint16_t format, std::uint32_t count, std::string bytes) {
    FDirs[static_cast<std::size_t>(dir)].Entries.push_back({tag, format, count, std::move(bytes), -1, false, 0});
  }
  // An entry whose value field holds these four bytes as they are (an offset
  // of any size, pointing wherever a test wants).
  void RawField(int dir, std::uint16_t tag, std::uint16_t format, std::uint32_t count, std::uint32_t field) {
    FDirs[static_cast<std::size_t>(dir)].Entries.push_back({tag, format, count, {}, -1, true, field});
  }
  void Ascii(int dir, std::uint16_t tag, const std::string& text) {
    Raw(dir, tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + '\0');
  }
  void Bytes(int dir, std::uint16_t tag, std::uint16_t format, const std::string& bytes) {
    Raw(dir, tag, format, static_cast<std::uint32_t>(bytes.size()), bytes);
  }
  void Short(int dir, std::uint16_t tag, std::vector<std::uint16_t> values, std::uint16_t format = 3) {
    std::string bytes;
    for (auto v : values) Put16(bytes, v);
    Raw(dir, tag, format, static_cast<std::uint32_t>(values.size()), bytes);
  }
  void Long(int dir, std::uint16_t tag, std::vector<std::uint32_t> values, std::uint16_t format = 4) {
    std::string bytes;
    for (auto v : values) Put32(bytes, v);
    Raw(dir, tag, format, static_cast<std::uint32_t>(values.size()), bytes);
  }
  void Rational(int dir, std::uint16_t tag, std::vector<std::pair<std::uint32_t, std::uint32_t>> values,
                std::uint16_t format = 5) {
    std::string bytes;
    for (auto [n, d] : values) {
      Put32(bytes, n);
      Put32(bytes, d);
    }
    Raw(dir, tag, format, static_cast<std::uint32_t>(values.size()), bytes);
  }
  // A LONG entry holding the offset of another directory.
  void Link(int dir, std::uint16_t tag, int target) {
    FDirs[static_cast<std::size_t>(dir)].Entries.push_back({tag, 4, 1, {}, target, false, 0});
  }

  // The TIFF bytes: header, then each directory followed by its values.
  std::string Build() const {
    std::vector<std::uint32_t> offsets;
    std::uint32_t pos = 8;
    for (const TDir& dir : FDirs) {
      offsets.push_back(pos);
      pos += 2 + 12 * static_cast<std::uint32_t>(dir.Entries.size()) + 4;
      for (const TEntry& e : dir.Entries)
        if (e.Bytes.size() > 4) pos += static_cast<std::uint32_t>(e.Bytes.size() + (e.Bytes.size() & 1));
    }
    std::string out = FMotorola ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    Put32(out, 8);
    for (std::size_t d = 0; d < FDirs.size(); ++d) {
      const TDir& dir = FDirs[d];
      std::uint32_t dataPos = offsets[d] + 2 + 12 * static_cast<std::uint32_t>(dir.Entries.size()) + 4;
      std::string data;
      Put16(out, static_cast<std::uint16_t>(dir.Entries.size()));
      for (const TEntry& e : dir.Entries) {
        Put16(out, e.Tag);
        Put16(out, e.Format);
        Put32(out, e.Count);
        if (e.UseField) {
          Put32(out, e.Field);
        } else if (e.LinkTo >= 0) {
          Put32(out, offsets[static_cast<std::size_t>(e.LinkTo)]);
        } else if (e.Bytes.size() <= 4) {
          std::string inline4 = e.Bytes;
          inline4.resize(4, '\0');
          out += inline4;
        } else {
          Put32(out, dataPos + static_cast<std::uint32_t>(data.size()));
          data += e.Bytes;
          if (e.Bytes.size() & 1) data += '\0';
        }
      }
      Put32(out, dir.Next >= 0 ? offsets[static_cast<std::size_t>(dir.Next)] : 0);
      out += data;
    }
    return out;
  }

  // An APP1 segment's data: the two length bytes, "Exif\0\0", the TIFF bytes.
  std::string BuildApp1() const { return App1FromTiff(Build()); }

  static std::string App1FromTiff(const std::string& tiff) {
    std::string payload = std::string("Exif\0\0", 6) + tiff;
    return LengthBytes(payload.size() + 2) + payload;
  }
  static std::string LengthBytes(std::size_t length) {
    return {static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
  }

  void Put16(std::string& out, std::uint16_t v) const {
    if (FMotorola) {
      out += static_cast<char>(v >> 8);
      out += static_cast<char>(v & 0xFF);
    } else {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>(v >> 8);
    }
  }
  void Put32(std::string& out, std::uint32_t v) const {
    if (FMotorola) {
      Put16(out, static_cast<std::uint16_t>(v >> 16));
      Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    } else {
      Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
      Put16(out, static_cast<std::uint16_t>(v >> 16));
    }
  }

 private:
  struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Format;
    std::uint32_t Count;
    std::string Bytes;
    int LinkTo;
    bool UseField;
    std::uint32_t Field;
  };
  struct TDir {
    std::vector<TEntry> Entries;
    int Next = -1;
  };
  bool FMotorola;
  std::vector<TDir> FDirs;
};

// A JPEG segment: FF, the marker, the big-endian length and the payload.
inline std::string JpegSegment(std::uint8_t marker, const std::string& payload) {
  return std::string("\xFF", 1) + static_cast<char>(marker) + TTiffBuilder::LengthBytes(payload.size() + 2) + payload;
}

// A segment from an APP1 data block that already holds its length bytes.
inline std::string JpegSegmentFromData(std::uint8_t marker, const std::string& data) {
  return std::string("\xFF", 1) + static_cast<char>(marker) + data;
}

// SOI, the segments, a tiny scan and EOI.
inline std::string JpegFile(const std::vector<std::string>& segments) {
  std::string out("\xFF\xD8", 2);
  for (const std::string& s : segments) out += s;
  out += std::string("\xFF\xDA\x00\x02\x12\x34\xFF\xD9", 8);
  return out;
}
