#pragma once

// Archive updates checked against a model: random sequences of add, replace, delete, rename and
// comment changes, each committed on its own, and after every commit the archive read back and
// compared with what it must hold. Shared by the test suite and the fuzz target; no test
// framework here, a fault is a message.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "archive/internal/dir_manager.h"
#include "archive/internal/records.h"
#include "archive/stream.h"

namespace brenquil::test {

struct ModelMember {
  std::string name;
  std::string bytes;
  std::string comment;
  std::uint32_t attributes = 0x20;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  bool folder = false;
  bool peerData = false;  // written by another program and never replaced since
  bool standard = false;  // added as a standard ZIP member, which other programs read
};

struct Model {
  std::vector<ModelMember> members;
  std::string comment;
  std::string password;  // for the members this model's archive adds and reads

  int find(const std::string& name) const {
    for (std::size_t i = 0; i < members.size(); ++i)
      if (SameNameFolded(members[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  static bool SameNameFolded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }
};

enum class OpKind { Add, Replace, Delete, Rename, EntryComment, ArchiveComment, AddTooLong };

struct Op {
  OpKind kind = OpKind::Add;
  int index = -1;
  std::string name;
  std::string bytes;
  std::uint32_t attributes = 0x20;
  std::int64_t unixTime = 0;
  std::string comment;

  std::string describe() const {
    static const char* const kinds[] = {"add", "replace", "delete", "rename", "entry comment", "archive comment",
                                        "add with a name too long"};
    std::ostringstream out;
    out << kinds[static_cast<int>(kind)];
    if (index >= 0) out << " #" << index;
    if (!name.empty()) out << " '" << (name.size() > 40 ? name.substr(0, 40) + "...(" + std::to_string(name.size()) + ")" : name) << "'";
    if (kind == OpKind::Add || kind == OpKind::Replace) out << " " << bytes.size() << " bytes";
    if (kind == OpKind::EntryComment || kind == OpKind::ArchiveComment) out << " comment of " << comment.size();
    return out.str();
  }
};

// Bytes drawn from a source: the fuzzer's input or a seeded generator.
class Choices {
 public:
  explicit Choices(std::uint32_t seed) : rng_(seed) {}
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), rng_(0) {}
  // A number in [0, n).
  std::uint32_t below(std::uint32_t n) {
    if (n <= 1) return 0;
    // An input that has run out goes on with the generator, so that a choice repeated until it
    // is new (a name) still ends.
    if (data_ && at_ < size_) {
      std::uint32_t v = 0;
      for (int i = 0; i < 4 && at_ < size_; ++i) v = v << 8 | data_[at_++];
      return v % n;
    }
    return static_cast<std::uint32_t>(rng_() % n);
  }
  bool exhausted() const { return data_ && at_ >= size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t at_ = 0;
  std::mt19937 rng_;
};

inline std::string RandomText(Choices& c, std::size_t n, bool compressible) {
  std::string s(n, '\0');
  for (char& ch : s)
    ch = compressible ? "abc  de\nfghij"[c.below(13)] : static_cast<char>(c.below(256));
  return s;
}

inline std::string RandomName(Choices& c, const Model& model, bool longName = false) {
  for (;;) {
    std::string name;
    if (c.below(3) == 0) name = std::string(1, static_cast<char>('a' + c.below(4))) + "dir/";
    const std::size_t length = longName ? 257 + c.below(200) : 1 + c.below(12);
    for (std::size_t i = 0; i < length; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789_-"[c.below(38)];
    name += c.below(2) ? ".txt" : ".bin";
    if (model.find(name) < 0 && model.find(name + "/") < 0) return name;
  }
}

inline std::string RandomComment(Choices& c) {
  switch (c.below(4)) {
    case 0: return {};
    case 1: return RandomText(c, 300 + c.below(400), true);  // longer than a name may be
    default: return RandomText(c, 1 + c.below(40), true);
  }
}

inline std::int64_t RandomTime(Choices& c) {
  // 1981 to 2099: inside the range MS-DOS dates hold in every time zone.
  return 347155200 + static_cast<std::int64_t>(c.below(3000000)) * 1247;
}

// With `addOnly`, always a new member.
inline Op RandomOp(Choices& c, const Model& model, bool addOnly = false) {
  Op op;
  std::vector<int> files;
  for (std::size_t i = 0; i < model.members.size(); ++i)
    if (!model.members[i].folder) files.push_back(static_cast<int>(i));
  const std::uint32_t roll = c.below(100);
  const int count = static_cast<int>(model.members.size());
  if (count == 0 || roll < 25 || addOnly) {
    op.kind = OpKind::Add;
  } else if (roll < 45 && !files.empty()) {
    op.kind = OpKind::Replace;
    op.index = files[c.below(static_cast<std::uint32_t>(files.size()))];
  } else if (roll < 60) {
    op.kind = OpKind::Delete;
    op.index = static_cast<int>(c.below(static_cast<std::uint32_t>(count)));
  } else if (roll < 78) {
    op.kind = OpKind::Rename;
    op.index = static_cast<int>(c.below(static_cast<std::uint32_t>(count)));
    if (count >= 2 && c.below(6) == 0) {  // onto another member's name, in another case: refused
      const int other = (op.index + 1 + static_cast<int>(c.below(static_cast<std::uint32_t>(count - 1)))) % count;
      op.name = model.members[static_cast<std::size_t>(other)].name;
      op.name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(op.name[0])));
    } else {
      op.name = RandomName(c, model);
      if (model.members[static_cast<std::size_t>(op.index)].folder) op.name.back() = '/';
    }
  } else if (roll < 90) {
    op.kind = OpKind::EntryComment;
    op.index = static_cast<int>(c.below(static_cast<std::uint32_t>(count)));
    op.comment = RandomComment(c);
  } else if (roll < 97) {
    op.kind = OpKind::ArchiveComment;
    op.comment = RandomComment(c);
  } else {
    op.kind = OpKind::AddTooLong;
    op.name = RandomName(c, model, true);
  }
  if (op.kind == OpKind::Add || op.kind == OpKind::Replace || op.kind == OpKind::AddTooLong) {
    if (op.kind == OpKind::Add) op.name = RandomName(c, model);
    if (op.kind == OpKind::Replace) op.name = model.members[static_cast<std::size_t>(op.index)].name;
    const std::uint32_t size = c.below(4) == 0 ? 0 : c.below(5) == 0 ? 70000 + c.below(70000) : c.below(3000);
    op.bytes = RandomText(c, size, c.below(3) != 0);
    static const std::uint32_t attributes[] = {0x20, 0x21, 0x22, 0x01, 0x81A40020u, 0};
    op.attributes = attributes[c.below(6)];
    op.unixTime = RandomTime(c);
  }
  return op;
}

// Runs one operation on the open archive (committing it) and changes the model to match.
// Returns a fault, or an empty text.
inline std::string ApplyOp(TArchiver& a, Model& model, const Op& op) {
  try {
    switch (op.kind) {
      case OpKind::Add:
      case OpKind::Replace: {
        a.AddFromString(op.name, op.bytes, op.attributes, op.unixTime);
        ModelMember m;
        m.name = op.name;
        m.bytes = op.bytes;
        m.attributes = op.attributes;
        m.standard = a.MemberFormat == mfStandard;
        const std::uint32_t dt = DosDateTimeFromUnix(op.unixTime);
        m.time = static_cast<std::uint16_t>(dt & 0xFFFF);
        m.date = static_cast<std::uint16_t>(dt >> 16);
        const int at = model.find(op.name);
        if (at >= 0) model.members[static_cast<std::size_t>(at)] = m;  // in place, its comment gone
        else model.members.push_back(m);
        break;
      }
      case OpKind::Delete:
        a.DeleteItem(op.index);
        model.members.erase(model.members.begin() + op.index);
        break;
      case OpKind::Rename: {
        const int taken = model.find(op.name);
        if (taken >= 0 && taken != op.index) {
          try {
            a.RenameItem(op.index, op.name);
            return "renamed onto the name of member #" + std::to_string(taken);
          } catch (const ERenameTaken&) {
          } catch (const ENameTooLong&) {  // another program's name, longer than ours may be
          }
          break;
        }
        a.RenameItem(op.index, op.name);
        model.members[static_cast<std::size_t>(op.index)].name = op.name;
        break;
      }
      case OpKind::EntryComment:
        a.SetItemComment(op.index, op.comment);
        model.members[static_cast<std::size_t>(op.index)].comment = op.comment;
        break;
      case OpKind::ArchiveComment:
        a.SetFileComment(op.comment);
        model.comment = op.comment;
        break;
      case OpKind::AddTooLong:
        try {
          a.AddFromString(op.name, op.bytes, op.attributes, op.unixTime);
          return "a name of " + std::to_string(op.name.size()) + " bytes was taken";
        } catch (const ENameTooLong&) {
        }
        break;
    }
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
  return {};
}

// Compares the archive open in `a` with the model through the reader: order, names, bytes,
// attributes, times, comments. Returns the first difference, or an empty text.
inline std::string CheckArchive(TArchiver& a, const Model& model) {
  try {
    if (a.Count() != static_cast<int>(model.members.size()))
      return "holds " + std::to_string(a.Count()) + " members, the model " + std::to_string(model.members.size());
    if (a.GetFileComment() != model.comment) return "archive comment differs";
    a.Password = model.password;
    for (int i = 0; i < a.Count(); ++i) {
      const ModelMember& m = model.members[static_cast<std::size_t>(i)];
      const TDirItem item = a.Item(i);
      const std::string where = "member #" + std::to_string(i) + " '" + m.name.substr(0, 60) + "': ";
      if (item.Name != m.name) return where + "named '" + item.Name.substr(0, 60) + "'";
      if (item.header.externalAttributes != m.attributes) return where + "attributes differ";
      if (item.header.time != m.time || item.header.date != m.date) return where + "time differs";
      if (item.extras().Comment != m.comment) return where + "comment differs";
      if (m.folder) continue;
      TMemoryStream out;
      a.ExtractItem(i, out);
      if (out.DataString() != m.bytes) return where + "content differs";
    }
  } catch (const std::exception& e) {
    return std::string("reading failed: ") + e.what();
  }
  return {};
}

// --- layouts other programs make, from one of ours ---

inline std::uint32_t Get32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
inline std::uint16_t Get16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
inline void Set32At(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rewrites an archive of simple layout (records in directory order, no Zip64, no stub) with
// its directory in another order and `gaps` of filler between and in front of its records.
// The archive comment is `commentLength` bytes long; the model's members follow the directory.
// Returns the bytes unchanged when the archive holds fewer than two members.
inline std::string Scramble(const std::string& bytes, Model& model, Choices& c, bool reorder, bool gaps) {
  const std::size_t commentLength = model.comment.size();
  const std::size_t end = bytes.size() - commentLength - 22;
  const std::uint32_t dirSize = Get32(bytes, end + 12);
  const std::size_t dirStart = end - dirSize;
  struct Entry {
    std::string central;
    std::uint32_t offset;
    std::size_t index;
  };
  std::vector<Entry> entries;
  for (std::size_t at = dirStart; at < end;) {
    const std::size_t length = 46u + Get16(bytes, at + 28) + Get16(bytes, at + 30) + Get16(bytes, at + 32);
    entries.push_back({bytes.substr(at, length), Get32(bytes, at + 42), entries.size()});
    at += length;
  }
  if (entries.size() < 2) return bytes;
  // Records in file order, each up to the next one (or the directory).
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return entries[x].offset < entries[y].offset; });
  std::string out = bytes.substr(0, entries[order[0]].offset);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const std::size_t recordEnd = k + 1 < order.size() ? entries[order[k + 1]].offset : dirStart;
    if (gaps) out += std::string(c.below(40), '~');
    const std::string record = bytes.substr(entries[i].offset, recordEnd - entries[i].offset);
    Set32At(entries[i].central, 42, static_cast<std::uint32_t>(out.size()));
    out += record;
  }
  if (gaps) out += std::string(c.below(40), '~');
  if (reorder) {
    for (std::size_t i = entries.size() - 1; i > 0; --i)
      std::swap(entries[i], entries[c.below(static_cast<std::uint32_t>(i + 1))]);
    const auto inFileOrder = [](const Entry& x, const Entry& y) { return Get32(x.central, 42) < Get32(y.central, 42); };
    if (std::is_sorted(entries.begin(), entries.end(), inFileOrder)) std::reverse(entries.begin(), entries.end());
  }
  const std::size_t newStart = out.size();
  std::vector<ModelMember> members;
  for (const Entry& e : entries) {
    out += e.central;
    members.push_back(model.members[e.index]);
  }
  model.members = members;
  std::string tail = bytes.substr(end);
  Set32At(tail, 16, static_cast<std::uint32_t>(newStart));
  return out + tail;
}

}  // namespace brenquil::test
