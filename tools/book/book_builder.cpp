#include "tools/book/book_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "archive/archiver.h"
#include "archive/block_pipeline.h"
#include "archive/stream.h"
#include "brenquil/settings.h"
#include "book/core/book_header.h"
#include "book/core/packed_members.h"
#include "base/code_page.h"
#include "book/core/link_text.h"
#include "book/core/note_settings.h"
#include "book/core/text_scrambler.h"
#include "base/text_util.h"
#include "book/core/toc.h"
#include "richview/core/markdown_import.h"
#include "richview/core/rvf.h"
#include "richview/core/txt_style.h"
#include "search/core/index_format.h"
#include "search/core/index_writer.h"
#include "search/core/plain_text.h"
#include "tools/book/archive_writer.h"
#include "tools/book/on_threads.h"
#include "tools/book/scheme_builder.h"

namespace brenquil::tool {

namespace fs = std::filesystem;

namespace {

constexpr char kSchemeMember[] = "Face.Fce";

std::string slurp(const fs::path& p, const std::string& shown, int line) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw SourceProblem(shown, line, "missing file '" + p.filename().string() + "'");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string ansiOf(const std::string& utf8, const std::string& file, int line, const char* what) {
  const auto ansi = Utf8ToAnsi(utf8);
  if (!ansi)
    throw SourceProblem(file, line,
                      std::string(what) + " '" + utf8 + "' cannot be written in the book's code page " +
                          std::to_string(settings::kAnsiCodePage) +
                          "; the tools and the reader are built for another with cmake -DBRENQUIL_ANSI_CODEPAGE=N");
  return *ansi;
}

// The line of the note file that holds byte `at` of the Markdown body.
int lineAt(const NoteSource& note, std::size_t at) {
  if (at == std::string::npos) return note.bodyLine;
  return note.bodyLine + static_cast<int>(std::count(note.body.begin(), note.body.begin() + static_cast<long>(at), '\n'));
}

// The line of a Markdown body that mentions `needle`, counted in the note file.
int lineOf(const NoteSource& note, const std::string& needle) { return lineAt(note, note.body.find(needle)); }

// Adds a warning once: a note in two entries of the outline, or a pop-up note shared by two,
// is built twice but warned of once.
void addWarning(std::vector<std::string>& warnings, std::string warning) {
  if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(std::move(warning));
}

// Members whose bytes are packed already are stored: deflating them again costs time and saves
// nothing.
unsigned CompressionModeOf(const std::string& member) { return IsPackedMember(member) ? 0 : 1; }

// Text runs that still hold "](" show Markdown link syntax as it was typed: a destination with
// blanks outside angle brackets, say, leaves the whole link as text. Code is meant literally.
void warnOfRawLinks(const Document& doc, const std::string& file, const NoteSource& note,
                    std::vector<std::string>& warnings) {
  const std::string& code = doc.styles.textStyles[kTextCourier].name;
  std::size_t searchFrom = 0;
  for (const Item& item : doc.items) {
    if (item.kind != ItemKind::Text) continue;
    if (static_cast<std::size_t>(item.textStyle) < doc.styles.textStyles.size() &&
        doc.styles.textStyles[static_cast<std::size_t>(item.textStyle)].name.starts_with(code))
      continue;
    for (std::size_t k = item.text.find("]("); k != std::string::npos; k = item.text.find("](", k + 2)) {
      // The run's text up to the next blank is found in the source as typed; the bare "](" if not.
      std::size_t end = std::min({item.text.find(' ', k), k + 60, item.text.size()});
      while (end < item.text.size() && (static_cast<unsigned char>(item.text[end]) & 0xC0) == 0x80) --end;
      const std::string piece = item.text.substr(k, end - k);
      std::size_t at = note.body.find(piece, searchFrom);
      if (at == std::string::npos) at = note.body.find("](", searchFrom);
      if (at != std::string::npos) searchFrom = at + 2;
      std::string warning = LocatedProblem(file, lineAt(note, at),
                                           "'" + piece + "' did not become a link; a destination with blanks "
                                           "needs angle brackets: [text](<destination>)");
      addWarning(warnings, std::move(warning));
    }
  }
}

// A path written in a note, relative to the note's folder, as a path relative to the book.
std::optional<std::string> bookPath(const std::string& noteFile, const std::string& written) {
  fs::path p = (fs::path(noteFile).parent_path() / written).lexically_normal();
  if (p.empty() || p.is_absolute() || *p.begin() == "..") return std::nullopt;
  return p.generic_string();
}

// What building one entry of the outline gives: its note archive and what the outline, the
// search index and the summary learn from it.
struct BuiltEntry {
  std::string archive;
  NoteText searched;  // but for its title
  std::vector<std::string> warnings;
  std::vector<std::string> noteFiles;  // note files read, pop-up notes included
  std::size_t pictures = 0, attachments = 0;
};

// An entry's note file, read and split by the first pass; or why it could not be.
struct ReadNote {
  NoteSource note;
  std::exception_ptr error;
};

ReadNote readNote(const fs::path& root, const OutlineEntry& entry) {
  ReadNote read;
  try {
    read.note = ParseNoteSource(slurp(root / entry.file, "toc.txt", entry.line), entry.file);
  } catch (...) {
    read.error = std::current_exception();
  }
  return read;
}

// Builds entries of the outline; build() may run on several threads at once.
class NoteBuilder {
 public:
  NoteBuilder(const BookSource& book, const std::map<std::string, std::string>& noteIds)
      : book_(book), noteIds_(noteIds) {}

  // `read` is the entry's note file as the first pass read it, or why it could not.
  BuiltEntry build(const OutlineEntry& entry, const std::string& noteId, ReadNote read) const;

 private:
  Document importNote(const std::string& file, const NoteSource& note, const std::set<std::string>& attachments,
                      BuiltEntry& built) const;
  std::string resolveTag(const std::string& tag, const std::string& file, const NoteSource& note,
                         const std::set<std::string>& attachments, bool pictureTitle) const;
  const BookSource& book_;
  const std::map<std::string, std::string>& noteIds_;
};

std::string NoteBuilder::resolveTag(const std::string& tag, const std::string& file, const NoteSource& note,
                                    const std::set<std::string>& attachments, bool pictureTitle) const {
  auto fail = [&](const std::string& problem) {
    // ![alt](peak.png "peak") reads like a caption but makes the picture a link to 'peak'.
    throw SourceProblem(file, lineOf(note, tag),
                      pictureTitle ? problem + "; a picture's title is its link: ![tool tip](file \"link\")"
                                     ", so put a caption in the alt text or the text around it"
                                   : problem);
  };
  // Link texts written out in full are kept as they are.
  if (tag.size() >= 4 && tag[0] == '@' && tag[1] == '0' && tag[3] == '$') return tag;
  const auto write = [&](const ParsedLink& link) {
    auto text = FormatLinkText(link);
    if (!text) fail("'" + tag + "' cannot be written as a link: a place cannot hold '|'");
    return std::move(*text);
  };
  const auto action = [&](LinkAction a, std::string argument) { return write({a, std::move(argument), {}}); };
  if (tag.starts_with("#")) return action(LinkAction::Checkpoint, tag.substr(1));
  // "/r" is how the source writes a line break.
  if (tag.starts_with("comment:")) return action(LinkAction::Comment, ExpandLineBreaks(tag.substr(8)));
  if (tag.starts_with("message:")) return action(LinkAction::Message, ExpandLineBreaks(tag.substr(8)));
  if (tag.starts_with("file:")) return action(LinkAction::External, tag.substr(5));
  if (tag.starts_with("attachment:")) {
    const std::string name = tag.substr(11);
    if (!attachments.count(name)) fail("unresolved link '" + tag + "': the note has no attachment '" + name + "'");
    return action(LinkAction::Attachment, fs::path(name).filename().string());
  }
  const std::size_t colon = tag.find(':');
  if (colon != std::string::npos && colon > 1 && tag.find('/') > colon)
    return action(LinkAction::External, tag);  // an address
  // A note of this book, optionally with a place in it.
  const std::size_t hash = tag.find('#');
  const std::string target = tag.substr(0, hash);
  const std::string place = hash == std::string::npos ? std::string() : tag.substr(hash + 1);
  const auto path = bookPath(file, target);
  const auto id = path ? noteIds_.find(*path) : noteIds_.end();
  if (!path || id == noteIds_.end()) fail("unresolved link '" + tag + "': no entry of the outline uses that note");
  const auto jump = [&](std::string location) {
    return write({LinkAction::Jump, {}, {"", id->second, std::move(location)}});
  };
  if (place.starts_with("item=")) {
    // item=3 selects the line of item 3; item=3,0,3,7 selects from (3, 0) to (3, 7). The
    // location has four fields, the missing ones empty.
    std::string fields = place.substr(5);
    std::replace(fields.begin(), fields.end(), ',', '|');
    const auto first = ParseInt(fields.substr(0, fields.find('|')), false);
    if (!first || *first < 0) fail("'" + tag + "': item= needs an item number");
    const auto bars = std::count(fields.begin(), fields.end(), '|');
    if (bars > 3) fail("'" + tag + "': item= takes at most four numbers");
    return jump(fields + std::string(static_cast<std::size_t>(3 - bars), '|'));
  }
  return jump("M" + place);
}

Document NoteBuilder::importNote(const std::string& file, const NoteSource& note,
                                 const std::set<std::string>& attachments, BuiltEntry& built) const {
  MarkdownOptions options;
  options.baseFolder = (fs::path(book_.folder) / fs::path(file).parent_path()).string();
  MarkdownImport imported = ImportMarkdown(note.body, options);
  if (!imported.warnings.empty()) {
    const std::string& w = imported.warnings.front();
    throw SourceProblem(file, lineOf(note, w.substr(w.rfind(": ") + 2)), w);
  }
  warnOfRawLinks(imported.doc, file, note, built.warnings);
  for (Item& item : imported.doc.items) {
    if (item.kind == ItemKind::CheckBox || item.tag.empty()) continue;
    item.tag = resolveTag(item.tag, file, note, attachments, item.kind == ItemKind::Picture);
  }
  for (const Item& item : imported.doc.items)
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) ++built.pictures;
  return std::move(imported.doc);
}

BuiltEntry NoteBuilder::build(const OutlineEntry& entry, const std::string& noteId, ReadNote read) const {
  BuiltEntry built;
  ansiOf(entry.title, "toc.txt", entry.line, "the title");  // the first problem an entry can have
  if (read.error) std::rethrow_exception(read.error);
  const NoteSource& note = read.note;
  const fs::path root(book_.folder);
  for (const std::string& w : note.warnings) addWarning(built.warnings, w);
  built.noteFiles.push_back(entry.file);
  const std::string ansiPassword = ansiOf(note.password, entry.file, 1, "the password");

  std::vector<NewMember> members;
  std::set<std::string> attachments(note.attachments.begin(), note.attachments.end());
  NoteSettings settings;
  if (!note.password.empty()) settings.scrambledPassword = ScrambleText(ansiPassword, 11);

  NoteText& searched = built.searched;
  const Document text = importNote(entry.file, note, attachments, built);
  members.push_back({noteId + kNoteTextSuffix, [&] {
                       const auto rvf = WriteRvf(text);
                       return std::string(rvf.begin(), rvf.end());
                     }(), 32});
  if (!note.popup.empty()) {
    const auto popupPath = bookPath(entry.file, note.popup);
    if (!popupPath) throw SourceProblem(entry.file, 1, "the pop-up note must lie inside the book's folder");
    NoteSource popup = ParseNoteSource(slurp(root / *popupPath, entry.file, 1), *popupPath);
    for (const std::string& w : popup.warnings) addWarning(built.warnings, w);
    built.noteFiles.push_back(*popupPath);
    const Document popupDoc = importNote(*popupPath, popup, attachments, built);
    searched.popup = DocumentPlainText(popupDoc).text;
    const auto rvf = WriteRvf(popupDoc);
    members.push_back({noteId + kNotePopupSuffix, std::string(rvf.begin(), rvf.end()), 32});
    settings.hasPopup = true;
    settings.popupCaption = ansiOf(note.popupCaption, entry.file, 1, "the pop-up caption");
    settings.popupWidth = note.popupWidth;
    settings.popupHeight = note.popupHeight;
  }
  auto addFile = [&](const std::string& written, const char* what) {
    const auto path = bookPath(entry.file, written);
    if (!path) throw SourceProblem(entry.file, 1, std::string(what) + " '" + written + "' must lie inside the book's folder");
    const std::string member = ansiOf(fs::path(written).filename().string(), entry.file, 1, what);
    members.push_back({member, slurp(root / *path, entry.file, 1), 32, CompressionModeOf(member)});
    return member;
  };
  if (!note.background.empty()) settings.backgroundMember = addFile(note.background, "the background");
  for (const std::string& a : note.attachments) addFile(a, "the attachment");
  built.attachments = note.attachments.size();
  members.insert(members.begin(), {noteId + kNoteSettingsSuffix, FormatNoteSettings(settings), 32});

  searched.id = noteId;
  searched.body = DocumentPlainText(text).text;
  searched.locked = !note.password.empty();
  const std::string notePassword = RandomPassword();
  built.archive = WriteArchive(MakeNoteArchiveComment(notePassword), notePassword, members);
  return built;
}

std::string buildTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

}  // namespace

BuiltBook BuildBook(const BookSource& source, const BuildOptions& options) {
  TMemoryStream out;
  BuiltBook built = BuildBook(source, out, options);
  built.bytes = std::move(out.DataString());
  return built;
}

BuiltBook BuildBook(const BookSource& source, TStream& out, const BuildOptions& options) {
  std::map<std::string, std::string> noteIds;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "BQ%016zu", i + 1);
    ids.emplace_back(id);
    noteIds.emplace(source.entries[i].file, id);  // the first entry of a note answers its links
  }

  const BookSettings& s = source.settings;
  std::vector<std::string> lines(12);
  lines[0] = ansiOf(s.password, "book.ini", 0, "the book password");
  lines[1] = "Brenquil book";
  const std::string title = ansiOf(s.title, "book.ini", 0, "the title");
  const auto settingsLine = FormatSettingsLine({title, s.listWidth, s.windowWidth});
  if (!settingsLine)
    throw SourceProblem("book.ini", 0,
                      "the title '" + s.title + "' cannot hold \"" + kSettingsSeparator + "\" or a line break");
  lines[3] = *settingsLine;

  const std::string archivePassword = RandomPassword();
  ArchiveWriter book(out, MakeBookHeaderComment(kBuiltBookVersion, archivePassword), archivePassword);
  std::string scheme;
  if (!s.scheme.empty()) {
    const fs::path path = fs::path(source.folder) / s.scheme;
    lines[2] = kSchemeMember;
    scheme = fs::is_directory(path) ? BuildSchemeArchive(path.string(), s.title.empty() ? "Book" : s.title)
                                    : slurp(path, "book.ini", 0);
  }

  // The first pass reads every note file on every core. The outline, the first member of the
  // book (a reader opening the book looks up "[st].txt" and its first note, the entries before
  // them are deciphered), needs each note's front matter before any note archive is written.
  const std::size_t count = source.entries.size();
  const unsigned threads = std::max(1u, options.threads ? options.threads : BlockThreadCount());
  const fs::path root(source.folder);
  std::vector<ReadNote> read(count);
  ForEachOnThreads(count, threads, [&](std::size_t i) { read[i] = readNote(root, source.entries[i]); });
  const std::string stamp = buildTimestamp();
  for (std::size_t i = 0; i < count; ++i) {
    NoteNodeData node;
    node.NoteId = ids[i];
    node.Column38Text = stamp;
    // A title or note that fails stops the build when its entry is built, in outline order.
    node.Title = Utf8ToAnsi(source.entries[i].title).value_or("");
    node.LockFlags = read[i].note.password.empty() ? "0" : "1";
    node.IconKind = read[i].note.icon == 0 ? "0" : std::to_string(read[i].note.icon);
    lines.push_back(FormatTocEntry(node, source.entries[i].depth));
  }
  std::string st;
  for (const std::string& line : lines) st += line + "\r\n";
  book.add({"[st].txt", std::move(st), 32});
  if (!s.scheme.empty()) book.add({kSchemeMember, std::move(scheme), 32, 1});

  std::vector<std::string> warnings = source.warnings;
  std::set<std::string> noteFiles;
  std::size_t pictures = 0, attachments = 0;
  std::optional<SearchIndexWriter> index;
  if (options.searchIndex) index.emplace();
  std::size_t builtBytes = 0;  // of the note archives so far

  // Notes are built on worker threads, as far ahead of the archive as the queue allows, and
  // taken back in the order of the outline: what the book holds, its warnings and the first
  // error are those of a build on one thread.
  const NoteBuilder notes(source, noteIds);
  const auto buildEntry = [&notes, &source, &ids, &read](std::size_t i) {
    return notes.build(source.entries[i], ids[i], std::move(read[i]));
  };
  std::optional<OrderedJobs<BuiltEntry>> jobs;
  if (threads > 1) jobs.emplace(threads, 8 * threads);
  std::size_t handedOut = 0;
  const auto handOut = [&] {
    while (jobs && handedOut < count && !jobs->full()) {
      const std::size_t i = handedOut++;
      jobs->push([&buildEntry, i] { return buildEntry(i); });
    }
  };
  // The rest of each entry's work happens on this thread when the archive's commit asks for the
  // entry's note archive, in the order of the outline.
  const auto takeEntry = [&](std::size_t i) {
    handOut();
    BuiltEntry built = jobs ? jobs->popFront() : buildEntry(i);
    handOut();
    for (std::string& w : built.warnings) addWarning(warnings, std::move(w));
    noteFiles.insert(built.noteFiles.begin(), built.noteFiles.end());
    pictures += built.pictures;
    attachments += built.attachments;
    // In the order of the outline: equal scores rank in the order of the book.
    built.searched.title = source.entries[i].title;
    if (index) index->add(built.searched);
    builtBytes += built.archive.size();
    if (options.progress) options.progress(i + 1, count, builtBytes);
    return std::move(built.archive);
  };
  for (std::size_t i = 0; i < count; ++i)
    book.add({ids[i] + kNoteArchiveSuffix, {}, 32, CompressionModeOf(kNoteArchiveSuffix), [&takeEntry, i] {
                return takeEntry(i);
              }});
  handOut();
  book.commit();

  BuiltBook built;
  if (index) {
    const std::vector<std::uint8_t> db = index->finish();
    built.indexSize = db.size();
    book.add({kSearchIndexMember, std::string(db.begin(), db.end()), 32, IndexCompressionMode(db.size())});
    // A second commit: the index's mode depends on its size, known only now.
    book.commit();
    built.indexStoredSize = book.lastStoredSize();
  }
  book.finish();
  built.size = static_cast<std::uint64_t>(out.Size());
  built.entries = count;
  built.warnings = std::move(warnings);
  built.notes = noteFiles.size();
  built.pictures = pictures;
  built.attachments = attachments;
  return built;
}

}  // namespace brenquil::tool
