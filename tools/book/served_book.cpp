/*
 * Adapts a book file to the server's BookFileAccess interface. The constructor does all the work
 * once. It opens the archive, streams the member named by kStTxt through a TocIndexBuilder to get
 * both the head lines and the outline, then builds the first-entries table and a searcher over
 * them and decodes the title. The accessors only hand back this state, while searches and
 * visibility checks take the caller's passwords on each call.
 */
#include "tools/book/served_book.h"

#include "base/code_page.h"
#include "search/core/hit_policy.h"
#include "tools/book/book_file.h"
#include "tools/book/book_file_search.h"

namespace brenquil::tool {
namespace {

constexpr char kStTxt[] = "[st].txt";

class ServedBook : public serve::BookFileAccess {
 public:
  explicit ServedBook(const std::string& path) {
    // Each password request is answered by skipping the member, so opening never waits for input.
    book_.archive.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    OpenBookArchive(path, book_);
    TocIndexBuilder builder(FirstTocLine(book_.header.version), kStTxtHeadLines);
    {
      // The TocIndexStream's scope closes before the builder's head() and finish() are read.
      TocIndexStream text(builder);
      book_.archive.ExtractToStream(kStTxt, text);
    }
    book_.st = StTxt{builder.head()};  // the lines before the outline: the password and the settings
    toc_ = builder.finish();
    if (toc_.error()) throw *toc_.error();  // as the tool's other commands refuse a damaged outline
    first_ = std::make_shared<const FirstEntries>(toc_);
    // The searcher shares first_, so first_ has to exist before the searcher is made.
    searcher_.emplace(book_.archive, toc_, first_);
    const std::string title = ParseSettingsLine(book_.st.settingsLine()).title.value_or("");
    title_ = AnsiToUtf8(title).value_or(title);
  }
  TArchiver& archive() override { return book_.archive; }
  std::int64_t offset() const override { return book_.offset; }
  std::string title() const override { return title_; }
  const TocIndex& toc() const override { return toc_; }
  const std::shared_ptr<const FirstEntries>& firstEntries() const override { return first_; }
  bool hasPassword() const override { return !book_.st.bookPassword().empty(); }
  bool passwordGiven(const std::vector<std::string>& passwords) const override {
    return BookPasswordGiven(book_, passwords);
  }
  EntryVisibility outline(const std::vector<std::string>& passwords) override {
    return brenquil::OutlineVisibility(book_.archive, toc_, passwords);
  }
  Found search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords) override {
    BookFileHits answer = searcher_->search(query, limit, passwords);
    return {std::move(answer.result), std::move(answer.visibility)};
  }

 private:
  BookFile book_;
  TocIndex toc_;
  std::shared_ptr<const FirstEntries> first_;
  std::optional<BookFileSearcher> searcher_;  // made once the outline is read; keeps the index
  std::string title_;
};

}  // namespace

std::unique_ptr<serve::BookFileAccess> OpenServedBook(const std::string& path) {
  return std::make_unique<ServedBook>(path);
}

}  // namespace brenquil::tool
