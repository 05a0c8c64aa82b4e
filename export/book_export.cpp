/*
 * Plans and writes the export of a book. PlanExport runs a Surveyor: it reads every locked entry's
 * note to learn which ones open, then each note of the chosen branch whose title may be shown, and
 * gathers their link targets and item jumps into an ExportPlan. ExportSite and ExportEpub cut the
 * plan's pages into chunks of kPagesPerChunk and render them with a Renderer on worker threads.
 * Each worker reads through its own opened book, kept by Books under its worker number.
 * renderInOrder hands the finished chunks back in order on the calling thread, which takes each
 * distinct style sheet once, then the chunk's files, and last the index or package files.
 */
#include "export/book_export.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "archive/archiver.h"
#include "archive/stream.h"
#include "base/code_page.h"
#include "export/note_loader.h"
#include "richview/core/html_escape.h"
#include "richview/core/html_writer.h"

namespace brenquil::exporting {
namespace {

// Pages written by one task: few enough to spread over the cores, many enough that a book's
// notes, which share their styles, share a style sheet too.
constexpr std::size_t kPagesPerChunk = 64;

// One book opened per thread, when that thread first needs it.
class Books {
 public:
  // One empty slot per worker; of() opens a slot's book at its first call. Each slot is used only
  // by the thread with that worker number, so no lock is needed, and every worker number must be
  // below `threads`.
  Books(const OpenBook& open, unsigned threads) : open_(open), books_(threads) {}
  TBaseArchiver& of(unsigned worker) {
    if (!books_[worker]) books_[worker] = open_();
    return books_[worker]->archive();
  }

 private:
  // Held by reference: the OpenBook (the source's) must outlive this object.
  const OpenBook& open_;
  std::vector<std::unique_ptr<OpenedBook>> books_;
};

// Calls job(worker, i) for i in [0, count) on `threads` threads, this one among them.
void forEach(std::size_t count, unsigned threads, const std::function<void(unsigned, std::size_t)>& job) {
  // Indices are handed out one at a time from a shared counter under the mutex, so a slow job
  // never holds up the others. This thread runs as worker 0 and helpers as 1 and up. Example:
  // threads 4, count 2 gives one helper (worker 1); count 0 starts none, and run returns at once.
  std::mutex mutex;
  std::size_t next = 0;
  std::exception_ptr failure;
  const auto run = [&](unsigned worker) {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard lock(mutex);
        // After a failure no new index is handed out; jobs already running finish.
        if (failure || next >= count) return;
        i = next++;
      }
      try {
        job(worker, i);
      } catch (...) {
        std::lock_guard lock(mutex);
        // Only the first exception is kept; later ones are dropped.
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  try {
    // A helper that cannot be started ends the loop, and the worker numbers in use stay below
    // `threads`.
    for (unsigned t = 1; t < std::min<std::size_t>(threads, count); ++t) helpers.emplace_back(run, t);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those running do every job.
  }
  run(0);
  for (std::thread& h : helpers) h.join();
  // Rethrown only after every helper has joined, since they all use this frame's locals.
  if (failure) std::rethrow_exception(failure);
}

// What the survey learnt of one note.
struct Survey {
  // False until the note loaded; a failed load leaves it false, so a later read tries again.
  bool read = false;
  bool locked = false;
  bool opens = false;  // not locked, or one of its passwords given
  NoteTargets targets;
  std::map<std::string, std::set<int>, std::less<>> jumps;
};

// Sixteen lowercase hex digits, most significant first and zero-padded: 255 gives
// "00000000000000ff".
std::string hex64(std::uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
  return out;
}

// 64-bit FNV-1a over the bytes. It names a style sheet by its content, so chunks with equal sheets
// get the same name and the sheet is written once.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The picture type of `bytes` by its signature: "jpg", "png", "gif" or "" for others.
std::string pictureExtension(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xFF\xD8\xFF") return "jpg";
  if (bytes.size() >= 8 && bytes.substr(0, 8) == "\x89PNG\r\n\x1A\n") return "png";
  if (bytes.size() >= 6 && (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a")) return "gif";
  return {};
}

std::string mediaTypeOf(std::string_view extension) {
  if (extension == "jpg") return "image/jpeg";
  if (extension == "png") return "image/png";
  if (extension == "gif") return "image/gif";
  return "application/octet-stream";
}

// Only ASCII letters change; other bytes, such as those of UTF-8 letters, stay as they are, so the
// case folding is ASCII only.
std::string asciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A name that is unique (in any letter case) among `taken`: "-2", "-3" … before its extension.
std::string uniqueName(const std::string& name, std::set<std::string>& taken) {
  std::string candidate = name;
  const std::size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".profile", counts as having no extension and
  // becomes ".profile-2".
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  // The lowercased candidate goes into `taken` in the loop test, which also records the name
  // finally chosen. Example: with "report.pdf" taken, "Report.PDF" becomes "Report-2.PDF", and a
  // third becomes "Report-3.PDF".
  for (int n = 2; !taken.insert(asciiLower(candidate)).second; ++n) candidate = stem + "-" + std::to_string(n) + ext;
  return candidate;
}

// The pictures of one page, each once, under `prefix` (a path below the output) and linked by
// `urlPrefix` (relative to the page).
class PictureFiles : public HtmlResourceSink {
 public:
  PictureFiles(std::string prefix, std::string urlPrefix, std::vector<ExportFile>& files)
      : prefix_(std::move(prefix)), urlPrefix_(std::move(urlPrefix)), files_(files) {}
  // Pictures are told apart by their bytes: the same bytes again return the first URL and add no
  // file. New files are numbered 1, 2, … by the count of distinct pictures so far. The extension
  // keeps only lowercase letters and digits, and "bin" replaces an empty one. For an EPUB page
  // "p", the second picture, a PNG, becomes "images/p-2.png".
  std::string AddPicture(std::span<const std::uint8_t> bytes, std::string_view extension) override {
    std::string data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const auto seen = byBytes_.find(data);
    if (seen != byBytes_.end()) return seen->second;
    std::string ext;
    for (char c : extension)
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) ext += c;
    if (ext.empty()) ext = "bin";
    const std::string name = std::to_string(byBytes_.size() + 1) + "." + ext;
    const std::string url = urlPrefix_ + name;
    files_.push_back({prefix_ + name, data, false});
    byBytes_.emplace(std::move(data), url);
    // Counts the files this sink appended. note() relies on them being the last `count` entries of
    // the chunk's files.
    ++count;
    return url;
  }
  std::size_t count = 0;

 private:
  std::string prefix_, urlPrefix_;
  std::vector<ExportFile>& files_;
  std::map<std::string, std::string> byBytes_;
};

enum class Target { Site, Epub };

struct Chunk {
  std::vector<ExportFile> files;
  std::string css, cssName;
  ExportCounts counts;
  std::vector<EpubResource> resources;  // EPUB: the pictures and attachments of the chunk
};

class Renderer {
 public:
  Renderer(const ExportSource& source, const ExportPlan& plan, Target target, const BookInfo& info)
      : source_(source), plan_(plan), target_(target), info_(info), books_(source.open, std::max(1u, source.threads)) {}

  // Chunk c covers pages [c·64, min(size, c·64 + 64)): with 150 pages, chunk 2 holds pages
  // 128–149. Every body is written first, so `styles` has seen each style of the chunk before its
  // sheet is made and named, and only then are the pages wrapped, since each wrapper links that
  // sheet by name.
  Chunk render(unsigned worker, std::size_t chunk) {
    Chunk out;
    HtmlStyles styles;
    const auto& pages = plan_.pages.pages;
    const std::size_t first = chunk * kPagesPerChunk, end = std::min(pages.size(), first + kPagesPerChunk);
    std::vector<std::pair<std::size_t, std::string>> bodies;
    for (std::size_t p = first; p < end; ++p) bodies.emplace_back(p, note(worker, p, styles, out));
    out.css = styles.Css();
    out.cssName = "notes-" + hex64(fnv1a(out.css)) + ".css";
    for (auto& [p, body] : bodies) {
      if (target_ == Target::Site)
        out.files.push_back({pages[p].name + ".html", SitePage(info_, plan_.pages, p, out.cssName, body), true});
      else
        out.files.push_back({EpubPageFile(pages[p]), EpubPage(info_, plan_.pages, p, out.cssName, body), true});
    }
    // The chunk's files hold first each page's attachments and pictures, in page order, then its
    // pages.
    out.counts.pages = end - first;
    return out;
  }

 private:
  // A note that fails to load is listed as unreadable, and its page is still written from the
  // empty LoadedNote.
  std::string note(unsigned worker, std::size_t p, HtmlStyles& styles, Chunk& out) {
    const PageEntry& page = plan_.pages.pages[p];
    LoadedNote note;
    try {
      note = LoadNote(books_.of(worker), source_.toc[page.entry].data, NoteParts::Whole);
    } catch (const std::exception& e) {
      out.counts.unreadable.push_back(page.title + " (" + std::string(Trimmed(page.noteId)) + "): " + e.what());
    }
    // Pictures and attachments lie beside the page (site) or in folders of their own (EPUB).
    const bool site = target_ == Target::Site;
    const std::string pictureFolder = site ? page.name + "_files/" : "images/" + page.name + "-";
    PictureFiles pictures(pictureFolder, pictureFolder, out.files);
    std::map<std::string, AttachmentLink> links;
    std::set<std::string> taken;
    for (NoteAttachment& a : note.attachments) {
      ++out.counts.attachments;
      // Site attachments get a download name unique on this page in any letter case. They are
      // linked under the upper-cased member name, which is the key the resolver looks up.
      if (site) {
        const std::string file = uniqueName(html::DownloadName(a.name), taken);
        links[BookLinkResolver::AttachmentKey(a.member)] = {page.name + "_files/a/" + html::PathSegment(file), a.name};
        out.files.push_back({page.name + "_files/a/" + file, std::move(a.bytes), false});
      } else {
        // An EPUB carries the file, but its pages cannot link to what is no page or picture.
        std::string ext;
        // Only ASCII letters and digits after the last dot are kept as the extension. Files are
        // numbered by a running count: "Plan v2.DOCX" as the first gives "files/<page>/1.DOCX",
        // and a name with no dot gets no extension.
        const std::size_t dot = a.name.rfind('.');
        if (dot != std::string::npos)
          for (char c : a.name.substr(dot + 1))
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ext += c;
        const std::string href = "files/" + page.name + "/" + std::to_string(taken.size() + 1) + (ext.empty() ? "" : "." + ext);
        taken.insert(href);
        out.resources.push_back({href, "application/octet-stream", {}});
        out.files.push_back({href, std::move(a.bytes), false});
      }
    }
    BookLinkResolver resolver(plan_.targets, page.noteId, std::move(links));
    HtmlOptions options;
    options.flavor = site ? HtmlFlavor::Html5 : HtmlFlavor::Xhtml;
    // Anchors are made only for items that exist in this note's text; jumps past its end are
    // dropped.
    const auto jumps = plan_.itemJumps.find(page.noteId);
    if (jumps != plan_.itemJumps.end())
      for (int item : jumps->second)
        if (item < static_cast<int>(note.text.items.size())) options.itemAnchors.push_back(item);
    HtmlNote html;
    html.text = &note.text;
    html.popup = note.settings.hasPopup ? &note.popup : nullptr;
    // The caption is converted from the book's code page; a failed conversion leaves it empty.
    html.popupCaption = AnsiToUtf8(note.settings.popupCaption).value_or(std::string());
    html.background = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(note.background.data()),
                                                    note.background.size());
    std::string body = WriteNoteHtml(html, styles, resolver, pictures, options);
    out.counts.pictures += pictures.count;
    if (!site)
      for (std::size_t i = out.files.size() - pictures.count; i < out.files.size(); ++i) {
        const std::string& path = out.files[i].path;
        out.resources.push_back({path, mediaTypeOf(path.substr(path.rfind('.') + 1)), {}});
      }
    return body;
  }

  const ExportSource& source_;
  const ExportPlan& plan_;
  Target target_;
  const BookInfo& info_;
  Books books_;
};

// Renders the chunks on the worker threads and hands them over in order on this one, keeping
// a few chunks ahead at most.
void renderInOrder(Renderer& renderer, std::size_t chunks, unsigned threads, const std::function<void(Chunk&&)>& take) {
  // Workers render chunks into `done`, and this thread takes them strictly in order. A worker
  // starts chunk c only while c < taken + window, so few finished chunks wait in memory. Example:
  // threads 2 gives window 8; once chunks 0–2 are taken, workers may start chunks up to 10.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Chunk>> done(chunks);
  std::size_t next = 0, taken = 0;
  std::exception_ptr failure;
  const std::size_t window = std::max<std::size_t>(4, 4 * threads);
  const auto work = [&](unsigned worker) {
    for (;;) {
      std::size_t c;
      {
        std::unique_lock lock(mutex);
        // Wakes on a failure, on running out of chunks, or when the window moves.
        changed.wait(lock, [&] { return failure || next >= chunks || next < taken + window; });
        if (failure || next >= chunks) return;
        c = next++;
      }
      try {
        Chunk chunk = renderer.render(worker, c);
        std::lock_guard lock(mutex);
        done[c] = std::move(chunk);
      } catch (...) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  // Here every worker is a new thread numbered from 0. A failure to start the first is rethrown;
  // after that, the workers already running do the rest.
  for (unsigned t = 0; t < std::max(1u, threads); ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (const std::system_error&) {
      if (workers.empty()) throw;
      break;
    }
  }
  std::exception_ptr takeFailure;
  for (std::size_t c = 0; c < chunks; ++c) {
    Chunk chunk;
    {
      std::unique_lock lock(mutex);
      // If a worker fails, the wait ends on `failure` and the loop stops without taking later
      // chunks.
      changed.wait(lock, [&] { return failure || done[c].has_value(); });
      if (failure) break;
      chunk = std::move(*done[c]);
      // The slot is emptied and `taken` advanced, and the notify lets waiting workers start chunks
      // beyond the old window.
      done[c].reset();
      taken = c + 1;
    }
    changed.notify_all();
    try {
      take(std::move(chunk));
    } catch (...) {
      std::lock_guard lock(mutex);
      // A failure in `take` is also recorded as `failure`, so workers stop starting chunks and the
      // wake-up ends their waits before the join.
      takeFailure = std::current_exception();
      if (!failure) failure = takeFailure;
    }
    if (takeFailure) {
      changed.notify_all();
      break;
    }
  }
  for (std::thread& w : workers) w.join();
  if (failure) std::rethrow_exception(failure);
}

// Moves the chunk's unreadable list onto the total, in chunk order.
void addCounts(ExportCounts& to, ExportCounts&& from) {
  to.pages += from.pages;
  to.pictures += from.pictures;
  to.attachments += from.attachments;
  for (std::string& s : from.unreadable) to.unreadable.push_back(std::move(s));
}

}  // namespace

// Keeps the key's hex digits (upper case lowered), drops every other character, and pads or cuts
// the result to 32. Equal keys therefore give equal identifiers.
std::string IdentifierFromKey(std::string_view key) {
  std::string hex;
  for (char c : key)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) hex += c;
    else if (c >= 'A' && c <= 'F') hex += static_cast<char>(c - 'A' + 'a');
  hex.resize(32, '0');
  // A name-based UUID in form: version 5, the RFC's variant.
  hex[12] = '5';
  // The variant digit keeps the low two bits of the digit there and becomes 8, 9, a or b: 'c' (12)
  // has low bits 0 and becomes '8'.
  hex[16] = "89ab"[(hex[16] >= 'a' ? hex[16] - 'a' + 10 : hex[16] - '0') & 3];
  return "urn:uuid:" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

namespace {

// Reads notes for the survey, each once, on the source's threads.
class Surveyor {
 public:
  // One slot per distinct NoteId, in order of first appearance. firstEntry_ holds the first entry
  // showing that note, so entries that share a note are read once.
  explicit Surveyor(const ExportSource& source)
      : source_(source), threads_(std::max(1u, source.threads)), books_(source.open, threads_) {
    const std::vector<TocNode>& toc = source.toc;
    for (std::size_t i = 0; i < toc.size(); ++i)
      if (slot_.emplace(toc[i].data.NoteId, firstEntry_.size()).second) firstEntry_.push_back(i);
    surveys_.resize(firstEntry_.size());
  }

  std::size_t slotOf(std::string_view noteId) const { return slot_.find(noteId)->second; }
  const std::string& noteOf(std::size_t slot) const { return source_.toc[firstEntry_[slot]].data.NoteId; }
  Survey& at(std::size_t slot) { return surveys_[slot]; }

  // Each slot's Survey is written only by the worker reading it, so the slots given must be
  // distinct; both callers remove repeats first.
  void read(const std::vector<std::size_t>& slots) {
    forEach(slots.size(), threads_, [&](unsigned w, std::size_t i) { readOne(w, slots[i]); });
  }

  // The locked entries' notes read; which of them open.
  std::set<std::string, std::less<>> openLockedEntries() {
    std::vector<std::size_t> slots;
    for (const TocNode& node : source_.toc)
      if (node.data.locked()) slots.push_back(slotOf(node.data.NoteId));
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    read(slots);
    std::set<std::string, std::less<>> open;
    for (std::size_t s : slots)
      if (surveys_[s].read && surveys_[s].opens) open.insert(noteOf(s));
    return open;
  }

 private:
  void readOne(unsigned worker, std::size_t s) {
    Survey& out = surveys_[s];
    // Slots already read are skipped, so PlanExport's second read does not reload the locked notes
    // of the first.
    if (out.read) return;
    const NoteNodeData& data = source_.toc[firstEntry_[s]].data;
    try {
      LoadedNote note = LoadNote(books_.of(worker), data, NoteParts::Survey);
      out.locked = note.locked;
      // An unlocked note opens at once. A locked one tries the passwords given for its entries,
      // then those for any note, and stops trying after the first that works.
      out.opens = !note.locked;
      if (note.locked) {
        for (const std::string& typed : PasswordsForNote(source_.passwords, source_.toc, data.NoteId))
          out.opens = out.opens || NoteOpensWith(note, typed);
        for (const std::string& typed : source_.anyNotePasswords) out.opens = out.opens || NoteOpensWith(note, typed);
      }
      out.targets = TargetsOf(note.text);
      CollectItemJumps(note.text, out.jumps);
      out.read = true;
    } catch (const std::exception&) {
      // Left out as unreadable.
    }
  }

  const ExportSource& source_;
  unsigned threads_;
  Books books_;
  std::map<std::string, std::size_t, std::less<>> slot_;
  std::vector<std::size_t> firstEntry_;
  std::vector<Survey> surveys_;
};

}  // namespace

std::set<std::string, std::less<>> OpenLockedEntries(const ExportSource& source) {
  return Surveyor(source).openLockedEntries();
}

// The branch is the root entry plus the run of entries after it that lie deeper. Example: depths
// 0,1,2,1,0 with root 1 give entries 1–2.
ExportPlan PlanExport(const ExportSource& source) {
  const std::vector<TocNode>& toc = source.toc;
  Surveyor surveyor(source);
  std::set<std::string, std::less<>> unlocked = surveyor.openLockedEntries();
  const EntryVisibility branches(toc, unlocked);

  // Then every note of the branch that may be shown.
  std::size_t first = 0, end = toc.size();
  if (source.root) {
    first = *source.root;
    end = first + 1;
    while (end < toc.size() && toc[end].depth > toc[first].depth) ++end;
  }
  std::vector<std::size_t> wanted;
  std::set<std::size_t> seen;
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t s = surveyor.slotOf(toc[i].data.NoteId);
    // Only notes whose titles the first unlocked set shows are read, each note once.
    if (branches.titleShown(i) && seen.insert(s).second) wanted.push_back(s);
  }
  surveyor.read(wanted);

  NoteLocks locks;
  for (std::size_t s : wanted) {
    const Survey& survey = surveyor.at(s);
    if (!survey.read) continue;
    const std::string& id = surveyor.noteOf(s);
    locks.locked[id] = survey.locked;
    // Branch notes found locked that open are added, and visibility is worked out again with them
    // before the pages are made.
    if (survey.locked && survey.opens) unlocked.insert(id);
  }
  ExportPlan plan;
  plan.pages = MakeBookPages(toc, EntryVisibility(toc, unlocked), locks, source.root);
  for (const PageEntry& page : plan.pages.pages) {
    Survey& s = surveyor.at(surveyor.slotOf(page.noteId));
    plan.targets.notes[page.noteId] = std::move(s.targets);
    // Jumps from all pages are merged by target note, so a note gets anchors for every item any
    // page links to.
    for (auto& [target, items] : s.jumps) plan.itemJumps[target].insert(items.begin(), items.end());
  }
  // The targets point into this plan's own pages; a copy must point them at its own copy again.
  plan.targets.pages = &plan.pages;
  return plan;
}

ExportCounts ExportSite(const ExportSource& source, const ExportPlan& plan, const TakeFile& take) {
  ExportPlan local = plan;  // the targets point at its own pages
  local.targets.pages = &local.pages;
  local.targets.extension = ".html";
  BookInfo info = source.info;
  // The icon is written only when its bytes carry a known picture signature.
  if (const std::string ext = pictureExtension(source.icon); !ext.empty()) {
    info.iconFile = "icon." + ext;
    info.iconMediaType = mediaTypeOf(ext);
    take({info.iconFile, source.icon, false});
  }
  Renderer renderer(source, local, Target::Site, info);
  ExportCounts counts;
  std::set<std::string> sheets;
  // Ceiling division: 150 pages make 3 chunks, and no pages make none.
  const std::size_t chunks = (local.pages.pages.size() + kPagesPerChunk - 1) / kPagesPerChunk;
  renderInOrder(renderer, chunks, std::max(1u, source.threads), [&](Chunk&& chunk) {
    // A sheet shared by several chunks is taken once, before the first pages that link it.
    if (sheets.insert(chunk.cssName).second) take({chunk.cssName, std::move(chunk.css), true});
    for (ExportFile& f : chunk.files) take(std::move(f));
    addCounts(counts, std::move(chunk.counts));
  });
  // Written after every page; the index lists all pages.
  take({kSiteCss, SiteStyleSheet(), true});
  take({kSiteScript, SiteScript(), true});
  take({"index.html", SiteIndex(info, local.pages), true});
  return counts;
}

ExportCounts ExportEpub(const ExportSource& source, const ExportPlan& plan, const TakeFile& take) {
  ExportPlan local = plan;
  local.targets.pages = &local.pages;
  local.targets.extension = ".xhtml";
  BookInfo info = source.info;
  std::vector<EpubResource> resources;
  // Chunk paths are relative to this folder and get it as a prefix when taken. Resource hrefs stay
  // relative to it, as the package lists them.
  const std::string folder = kEpubFolder;
  take({"META-INF/container.xml", EpubContainer(), true});
  if (const std::string ext = pictureExtension(source.icon); !ext.empty()) {
    info.iconFile = "icon." + ext;
    info.iconMediaType = mediaTypeOf(ext);
    // Resources gather the manifest (icon, sheets, pictures, attachments), which is why the
    // package is written last.
    resources.push_back({info.iconFile, info.iconMediaType, "cover-image"});
    take({folder + info.iconFile, source.icon, false});
  }
  take({folder + "cover.xhtml", EpubCover(info), true});
  take({folder + kEpubCss, EpubStyleSheet(), true});
  Renderer renderer(source, local, Target::Epub, info);
  ExportCounts counts;
  std::set<std::string> sheets;
  const std::size_t chunks = (local.pages.pages.size() + kPagesPerChunk - 1) / kPagesPerChunk;
  renderInOrder(renderer, chunks, std::max(1u, source.threads), [&](Chunk&& chunk) {
    if (sheets.insert(chunk.cssName).second) {
      resources.push_back({chunk.cssName, "text/css", {}});
      take({folder + chunk.cssName, std::move(chunk.css), true});
    }
    for (ExportFile& f : chunk.files) {
      f.path = folder + f.path;
      take(std::move(f));
    }
    for (EpubResource& r : chunk.resources) resources.push_back(std::move(r));
    addCounts(counts, std::move(chunk.counts));
  });
  take({folder + "nav.xhtml", EpubNavigation(info, local.pages), true});
  take({folder + "toc.ncx", EpubNcx(info, local.pages), true});
  take({folder + "content.opf", EpubPackage(info, local.pages, resources), true});
  return counts;
}

namespace {

class FileBook : public OpenedBook {
 public:
  FileBook(const std::string& path, std::int64_t offset, const std::string& password)
      : stream_(path, offset, std::numeric_limits<std::int64_t>::max()) {
    // Members whose password fails are skipped instead of asking for one.
    archive_.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    archive_.OpenArchive(stream_, false);
    archive_.Password = password;
  }
  TBaseArchiver& archive() override { return archive_; }

 private:
  TReadOnlyFileStream stream_;
  TArchiver archive_;
};

}  // namespace

OpenBook BookFileOpener(std::string path, std::int64_t offset, std::string password) {
  // The path and password are copied into the function, so each call opens a new FileBook on its
  // own and needs nothing kept by the caller.
  return [path = std::move(path), offset, password = std::move(password)]() -> std::unique_ptr<OpenedBook> {
    return std::make_unique<FileBook>(path, offset, password);
  };
}

}  // namespace brenquil::exporting
