#include "tools/book/served_book.h"

#include "base/code_page.h"
#include "search/core/hit_policy.h"
#include "tools/book/book_file.h"
#include "tools/book/book_file_search.h"

namespace brenquil::tool {
namespace {

class ServedBook : public serve::BookFileAccess {
 public:
  explicit ServedBook(const std::string& path) {
    book_.archive.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    OpenBookFile(path, book_);
    toc_ = ReadToc(book_);
    const std::string title = ParseSettingsLine(book_.st.settingsLine()).title.value_or("");
    title_ = AnsiToUtf8(title).value_or(title);
  }
  TArchiver& archive() override { return book_.archive; }
  std::int64_t offset() const override { return book_.offset; }
  std::string title() const override { return title_; }
  const std::vector<TocNode>& toc() const override { return toc_; }
  bool hasPassword() const override { return !book_.st.bookPassword().empty(); }
  bool passwordGiven(const std::vector<std::string>& passwords) const override {
    return BookPasswordGiven(book_, passwords);
  }
  EntryVisibility outline(const std::vector<std::string>& passwords) override {
    return brenquil::OutlineVisibility(book_.archive, toc_, passwords);
  }
  Found search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords) override {
    BookFileHits answer = SearchBookFile(book_.archive, toc_, query, limit, passwords, [](const std::string&) {});
    return {std::move(answer.result), std::move(answer.visibility)};
  }

 private:
  BookFile book_;
  std::vector<TocNode> toc_;
  std::string title_;
};

}  // namespace

std::unique_ptr<serve::BookFileAccess> OpenServedBook(const std::string& path) {
  return std::make_unique<ServedBook>(path);
}

}  // namespace brenquil::tool
