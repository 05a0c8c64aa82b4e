#include "tests/serve/running_server.h"

#include "base/code_page.h"
#include "tools/book/book_file.h"
#include "tools/book/command.h"
#include "search/core/hit_policy.h"
#include "tools/book/book_file_search.h"

namespace brenquil::tool {
// archive_session.cpp parses options too and reports a bad one through the tool's main, which
// these tests do not link; nothing here parses options.
int UsageError(const Command&, const std::string&) { return kExitUsage; }
}  // namespace brenquil::tool

namespace brenquil::test {
namespace {

class ToolBook : public serve::BookFileAccess {
 public:
  explicit ToolBook(const std::string& path) {
    book_.archive.OnPassword = [](TBaseArchiver&, const std::string&, std::string&, bool& skip) { skip = true; };
    tool::OpenBookFile(path, book_);
    toc_ = tool::ReadToc(book_);
    const std::string title = ParseSettingsLine(book_.st.settingsLine()).title.value_or("");
    title_ = AnsiToUtf8(title).value_or(title);
  }
  TArchiver& archive() override { return book_.archive; }
  std::int64_t offset() const override { return book_.offset; }
  std::string title() const override { return title_; }
  const std::vector<TocNode>& toc() const override { return toc_; }
  bool hasPassword() const override { return !book_.st.bookPassword().empty(); }
  bool passwordGiven(const std::vector<std::string>& passwords) const override {
    return tool::BookPasswordGiven(book_, passwords);
  }
  EntryVisibility outline(const std::vector<std::string>& passwords) override {
    return brenquil::OutlineVisibility(book_.archive, toc_, passwords);
  }
  Found search(const Query& query, std::size_t limit, const std::vector<std::string>& passwords) override {
    tool::BookFileHits answer =
        tool::SearchBookFile(book_.archive, toc_, query, limit, passwords, [](const std::string&) {});
    return {std::move(answer.result), std::move(answer.visibility)};
  }

 private:
  tool::BookFile book_;
  std::vector<TocNode> toc_;
  std::string title_;
};

}  // namespace

std::unique_ptr<serve::BookFileAccess> OpenToolBook(const std::string& path) {
  return std::make_unique<ToolBook>(path);
}

serve::ServerOptions RunningServer::Quick() {
  serve::ServerOptions options;
  options.port = 0;
  options.threads = 2;
  options.timeout = std::chrono::seconds(1);
  return options;
}

RunningServer::RunningServer(std::vector<std::string> paths, serve::SiteOptions siteOptions,
                             serve::ServerOptions serverOptions)
    : library_(std::move(paths), &OpenToolBook),
      site_(library_, sessions_, siteOptions),
      server_(std::make_unique<serve::Server>(site_, serverOptions)) {}

}  // namespace brenquil::test
