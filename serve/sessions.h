#pragma once

// What each browser has unlocked: a random session id in a cookie and, kept in this process's
// memory only, the passwords that browser gave, book by book. Nothing of it is logged or
// written anywhere; a session ends when it has been idle for its lifetime, and the oldest give
// way when there are too many.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace brenquil::serve {

inline constexpr char kSessionCookie[] = "brenquil_session";

class Sessions {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  explicit Sessions(std::chrono::seconds lifetime = std::chrono::hours(8), std::size_t capacity = 4096,
                    Now now = Clock::now);

  // The passwords the session `id` gave for `book`; none for an unknown or expired session.
  // Asking keeps the session alive.
  std::vector<std::string> passwords(std::string_view id, const std::string& book);
  // Remembers `password` for `book` in the session `id`, or in a new session when `id` is not
  // a live one; returns the session's id. At most kMaxPasswords a book are kept.
  std::string remember(std::string_view id, const std::string& book, const std::string& password);
  // The Set-Cookie value for a session.
  std::string cookie(const std::string& id) const;
  std::size_t size();

  static constexpr std::size_t kMaxPasswords = 64;

 private:
  struct Session {
    Clock::time_point lastUse;
    std::map<std::string, std::vector<std::string>> passwords;  // by book id
  };
  void dropExpired(Clock::time_point now);

  std::chrono::seconds lifetime_;
  std::size_t capacity_;
  Now now_;
  std::mutex mutex_;
  std::map<std::string, Session, std::less<>> sessions_;
};

}  // namespace brenquil::serve
