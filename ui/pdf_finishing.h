#pragma once

// What the toolkit's PDF writer leaves out, added to its file as an update appended at the end
// (the bytes it wrote stay as they are): an outline, jumps between places of the document, and
// a text layer that gives back the characters a CJK font draws with glyphs it shares with the
// radicals.
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace brenquil {

struct PdfOutlineEntry {
  QString title;
  int depth = 0;  // 0 for the top of the outline; one deeper than the entry before at most
  int page = 0;   // from 0
};

struct PdfFinishing {
  std::vector<PdfOutlineEntry> outline;
  // Links the writer made to `jumpScheme` + ":" + n lead to the top of page jumpPages[n] instead
  // (a link to an n without a page leads nowhere).
  QString jumpScheme;
  std::map<int, int> jumpPages;
  // Every character the document shows: a radical it does not show is read as the ideograph
  // whose glyph it shares.
  QString shownText;
  // Radical → the shown ideograph drawn with the same glyph (RadicalsSharingGlyphs).
  std::map<char16_t, char16_t> radicals;
};

// The ideograph a text layer should give for `c`: the unified ideograph a Kangxi radical
// stands for, or `c` itself.
char16_t IdeographOfRadical(char16_t c);

// For the ideographs of `shown`, the radicals (Kangxi and supplement) that one of `families`
// draws with the same glyph: the writer's text layer names the glyph by the lowest character
// that maps to it, which is the radical.
std::map<char16_t, char16_t> RadicalsSharingGlyphs(const QString& shown, const QStringList& families);

// Appends the update to `pdf`, a file written by the toolkit's PDF writer. False, with `pdf`
// unchanged, when the file is not laid out as that writer lays it out.
bool FinishPdf(QByteArray& pdf, const PdfFinishing& finishing);

}  // namespace brenquil
